/*
 * Runs card, cheque and administrative transactions through functions bound at run time from a
 * library, and turns what the library leaves behind into the response record that the TEF
 * component works with. CRT and CHQ go through FazerRequisicao, which calls the library, loads the
 * receipt file named after the control number, and has MontaArquivoResposta and ConteudoToProperty
 * fill the response; ProcessarRespostaPagamento then registers it. A payment stays open in the
 * library until CNF confirms it, while administrative functions are confirmed inside
 * FazerRequisicao. Inicializar must come first, because it binds the function pointers used by the
 * rest.
 */
#include "tef/VexoTEFDCliDTEF.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "tef/VexoTEFD.h"

namespace {

const std::string CRLF = "\r\n";

// The options of the administrative menu and the function each selects.
struct TOpcaoADM {
  const char* Texto;
  int Funcao;
};
// The position in this table is the menu index: FazerRequisicao shows the texts in this order and
// reads the function back by the chosen index, so item 2 selects 7. A new entry also needs its
// case in ChamarFuncao.
constexpr TOpcaoADM COpcoesADM[] = {{"Cancelamento", 6},           {"Consulta de Parcelas", 9},
                                    {"Reimpressão", 7},            {"Resumo das Vendas", 8},
                                    {"Resgate de Prêmios", 11},    {"Recarga de Celular", 12},
                                    {"Cancelamento via Qr Code", 14}};

// Decides two things in FazerRequisicao: which functions the host may choose for CRT, and whether
// the response is kept for a later CNF or printed and confirmed at once.
bool EhPagamento(int Funcao) {
  return Funcao == 1 || Funcao == 2 || Funcao == 3 || Funcao == 5 || Funcao == 10 || Funcao == 13;
}

// 1-based byte positions of the library's fixed-position records, read in
// the ANSI code page.
std::string Trecho(const std::string& Registro, size_t Inicio, size_t Tamanho) {
  // A record shorter than the field gives an empty or shortened text, where substr alone would
  // throw for a start past the end. Trecho(dados, 11, 3) reads the bytes at offsets 10 to 12.
  if (Inicio - 1 >= Registro.size()) return "";
  // Cut first and converted afterwards, because the positions count ANSI bytes and the conversion
  // can change the length of accented letters.
  return AnsiToNativeString(Registro.substr(Inicio - 1, Tamanho));
}

// Makes one 16-bit unit per code point, which holds for characters up to U+FFFF; the callers here
// pass digits.
std::u16string Utf16(const std::string& Texto) {
  std::u16string r;
  for (char32_t c : Utf8ToUtf32(Trim(Texto))) r.push_back(static_cast<char16_t>(c));
  return r;
}

}  // namespace

// ============================================================ response

void TVexoTEFDRespCliDTEF::ConteudoToProperty() {
  // The total is accumulated in the loop, the 130 amount added and the 135 discount taken away, so
  // it must start at zero or parsing the record again would count them twice.
  ValorTotal = 0;
  ImagemComprovante1aVia.Clear();
  ImagemComprovante2aVia.Clear();
  TVexoTEFSequencias vencimentos, valores;
  for (int i = 0; i < Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = Conteudo.Linha(i);
    const std::string bruto = linha.Informacao().GetAsString();
    TVexoInformacao info;
    // MontaArquivoResposta encodes the receipts so that a text of many lines fits in one field;
    // this is the reverse step. Fields 133, 134 and 140 take the stored text instead of the
    // decoded one.
    info.SetAsString(StringToBinaryString(bruto));
    const std::string texto = info.GetAsString();
    switch (linha.Identificacao()) {
      case 100: ModalidadePagto = texto; break;
      case 101: ModalidadePagtoExtenso = texto; break;
      case 102: ModalidadePagtoDescrita = texto; break;
      case 105:
        // The record holds one time, written year first by MontaArquivoResposta, so the receipt
        // and the host share it.
        DataHoraTransacaoComprovante = info.GetAsTimeStampSQL();
        DataHoraTransacaoHost = DataHoraTransacaoComprovante;
        break;
      case 120: Autenticacao = texto; break;
      case 121: ImagemComprovante1aVia.SetText(texto); break;
      case 122: ImagemComprovante2aVia.SetText(texto); break;
      // Written for phone recharges but not used here; listing them keeps them away from
      // ProcessarTipoInterno.
      case 123:
      case 124: break;
      case 125: NumeroRecargaCelular = texto; break;
      case 126: ValorRecargaCelular = StringToFloatDef(texto, 0); break;
      case 127: CodigoOperadoraCelular = texto; break;
      case 128: NomeOperadoraCelular = texto; break;
      case 130:
        Saque = info.GetAsFloat();
        ValorTotal += Saque;
        break;
      case 131: Instituicao = texto; break;
      case 133: CodigoAutorizacaoTransacao = bruto; break;
      case 134: NSU = bruto; break;
      case 135:
        Desconto = info.GetAsFloat();
        ValorTotal -= Desconto;
        break;
      case 140: NFCeSAT.CNPJCredenciadora = bruto; break;
      case 501: TipoPessoa = info.GetAsInteger() == 0 ? 'J' : 'F'; break;
      case 502: DocumentoPessoa = texto; break;
      case 505: QtdParcelas = info.GetAsInteger(); break;
      // Instalment lines are only set aside here, since the count in 505 may come after them in
      // the file; the instalments are built once the loop has seen the whole record.
      case 141: vencimentos.Guardar(linha); break;
      case 142: valores.Guardar(linha); break;
      case 506: DataPreDatado = info.GetAsDate(); break;
      case 527: DataVencimento = info.GetAsDate(); break;
      case 613:
        Cheque = CopyNativeString(texto, 21, 6);
        CMC7 = texto;
        break;
      case 626: Banco = texto; break;
      case 627: Agencia = texto; break;
      case 628: AgenciaDC = texto; break;
      case 629: Conta = texto; break;
      case 630: ContaDC = texto; break;
      // The 899 lines that FazerRequisicao adds to the record arrive here, as does any field
      // without a case above.
      default: ProcessarTipoInterno(linha); break;
    }
  }
  QtdLinhasComprovante = std::max(ImagemComprovante1aVia.Count(), ImagemComprovante2aVia.Count());
  Parcelas.Clear();
  // The stated count goes no further than the instalment lines the file holds.
  const int ultima = std::min(QtdParcelas, std::max(vencimentos.Maior(), valores.Maior()));
  // Instalments count from 1. If 505 says 3 but the file has lines for 1 and 2 only, two
  // instalments are created.
  for (int i = 1; i <= ultima; ++i) {
    auto* parcela = new TVexoTEFRespParcela;
    parcela->Vencimento = vencimentos.Valor(i).GetAsDate();
    parcela->Valor = valores.Valor(i).GetAsFloat();
    Parcelas.Add(parcela);
  }
}

// ============================================================ client

TVexoTEFDCliDTEF::TVexoTEFDCliDTEF(TVexoTEFD* AOwner) : TVexoTEFDClass(AOwner) {
  FTipo = gpCliDTEF;
  Name = "CliDTEF";
  // The base's exchange files and program name are emptied because requests go through library
  // calls, not through request and status files.
  SetArqReq("");
  // Qualified so that the base's own field is the one cleared; this client keeps its receipt
  // folder in FArqRespDTEF.
  TVexoTEFDClass::SetArqResp("");
  SetArqSTS("");
  SetArqTemp("");
  SetGPExeName("");
  // Resp() must be of this type, because FazerRequisicao relies on the virtual ConteudoToProperty
  // to read the field numbers written by MontaArquivoResposta.
  FResp = std::make_unique<TVexoTEFDRespCliDTEF>();
}

TVexoTEFDCliDTEF::~TVexoTEFDCliDTEF() = default;

// The first name that cannot be bound raises an exception naming the function and the library, so
// Inicializar stops before calling anything and the client stays uninitialized.
void TVexoTEFDCliDTEF::LoadDLLFunctions() {
  const std::string arquivo = LibFullName();
  const auto vincula = [&](const char* Nome, auto& Destino) {
    if (!FBiblioteca.Vincular(arquivo, Nome, Destino))
      throw EVexoTEFDErro(std::string("Erro ao carregar a função:") + Nome + " de: " + arquivo);
  };
  vincula("IdentificacaoAutomacaoComercial", xIdentificacaoAutomacaoComercial);
  vincula("TransacaoResgatePremio", xTransacaoResgatePremio);
  vincula("TransacaoRecargaCelular", xTransacaoRecargaCelular);
  vincula("TransacaoCheque", xTransacaoCheque);
  vincula("TransacaoCartaoCredito", xTransacaoCartaoCredito);
  vincula("ConfirmaCartaoCredito", xConfirmaCartaoCredito);
  vincula("TransacaoCartaoDebito", xTransacaoCartaoDebito);
  vincula("ConfirmaCartaoDebito", xConfirmaCartaoDebito);
  vincula("TransacaoCartaoVoucher", xTransacaoCartaoVoucher);
  vincula("TransacaoQRCode", xTransacaoQRCode);
  vincula("ConfirmaCartaoVoucher", xConfirmaCartaoVoucher);
  vincula("TransacaoCartaoFrota", xTransacaoCartaoFrota);
  vincula("ConfirmaCartaoFrota", xConfirmaCartaoFrota);
  vincula("TransacaoCancelamentoPagamento", xTransacaoCancelamentoPagamento);
  vincula("TransacaoPreAutorizacaoCartaoCredito", xTransacaoPreAutorizacaoCartaoCredito);
  vincula("TransacaoConsultaParcelas", xTransacaoConsultaParcelas);
  vincula("TransacaoResumoVendas", xTransacaoResumoVendas);
  vincula("TransacaoReimpressaoCupom", xTransacaoReimpressaoCupom);
  vincula("ConfirmaCartao", xConfirmaCartao);
  vincula("FinalizaTransacao", xFinalizaTransacao);
  vincula("ObtemLogUltimaTransacao", xObtemLogUltimaTransacao);
  vincula("InicializaDPOS", xInicializaDPOS);
  vincula("FinalizaDPOS", xFinalizaDPOS);
  vincula("TransacaoCancelamentoPagamentoCompleta", xTransacaoCancelamentoPagamentoCompleta);
}

void TVexoTEFDCliDTEF::Inicializar() {
  if (FInicializado) return;
  // Checked here because FazerRequisicao later calls OnExibeMenu without testing it.
  if (!OnExibeMenu) throw EVexoTEFDErro("Evento \"OnExibeMenu\" não programado");
  if (!OnObtemInformacao) throw EVexoTEFDErro("Evento \"OnObtemInformacao\" não programado");
  LoadDLLFunctions();
  xInicializaDPOS();
  const TVexoTEFDIdentificacao& id = Dono().Identificacao;
  xIdentificacaoAutomacaoComercial(Utf8ToAnsi(id.NomeAplicacao()).c_str(), Utf8ToAnsi(id.VersaoAplicacao()).c_str(),
                                   "11");
  FInicializado = true;
  GravaLog(Name + " Inicializado CliDTEF");
  // Comes last, when the library is bound, started and has received the application's
  // identification, so that it can take the confirmations of transactions left from an earlier
  // run.
  VerificarTransacoesPendentesClass(true);
}

void TVexoTEFDCliDTEF::DesInicializar() {
  // The pointer is empty when the library was never loaded, and closing such a client must still
  // work.
  if (xFinalizaDPOS) xFinalizaDPOS();
  TVexoTEFDClass::DesInicializar();
}

void TVexoTEFDCliDTEF::AtivarGP() { throw EVexoTEFDErro("CliDTEF não pode ser ativado localmente"); }

// ============================================================ the request

int TVexoTEFDCliDTEF::ChamarFuncao(int Funcao, const std::string& Valor, const std::string& Cupom,
                                   std::string& Controle) {
  // Returns the library's status, 0 for success; a function without a case gives -1, which
  // FazerRequisicao turns into an exception. Controle enters as the time, hhnnss, and the two
  // cancellations replace it with the text left in their buffer. Whatever it holds after the call
  // names the receipt file.
  switch (Funcao) {
    case 1: return xTransacaoCartaoCredito(Valor.c_str(), Cupom.c_str(), Controle.c_str());
    case 2: return xTransacaoCartaoDebito(Valor.c_str(), Cupom.c_str(), Controle.c_str());
    case 3: return xTransacaoCartaoVoucher(Valor.c_str(), Cupom.c_str(), Controle.c_str());
    case 5:
      return xTransacaoCheque(Valor.c_str(), Cupom.c_str(), Controle.c_str(), "00", "000", "00000000", "000");
    case 6: {
      // All six bytes may be filled with no terminator, so strnlen bounds the read. Trailing
      // spaces are cut because the text becomes part of a file name.
      char controle[6] = {};
      const int sts = xTransacaoCancelamentoPagamento(controle);
      Controle = TrimRight(std::string(controle, strnlen(controle, sizeof controle)));
      return sts;
    }
    case 7: return xTransacaoReimpressaoCupom();
    case 8: return xTransacaoResumoVendas(Controle.c_str());
    case 9: return xTransacaoConsultaParcelas(Controle.c_str());
    case 10: return xTransacaoCartaoFrota(Valor.c_str(), Cupom.c_str(), Controle.c_str());
    case 11: return xTransacaoResgatePremio(Cupom.c_str(), Controle.c_str());
    case 12: {
      const std::u16string area = Utf16("00"), telefone = Utf16("000000000");
      return xTransacaoRecargaCelular(area.c_str(), telefone.c_str(), Controle.c_str());
    }
    case 13: return xTransacaoQRCode(Valor.c_str(), Cupom.c_str(), Controle.c_str(), "");
    case 14: {
      // Of these buffers only controle is read after the call, again bounded by its size.
      char valor[14] = {}, nsu[8] = {}, controle[8] = {}, permite[3] = "S", reservado[3] = "Q";
      const int sts = xTransacaoCancelamentoPagamentoCompleta(valor, nsu, controle, permite, reservado);
      Controle = std::string(controle, strnlen(controle, sizeof controle));
      return sts;
    }
    default: return -1;
  }
}

// Returns 0 when the function was carried out and -1 when the operator left the administrative
// menu; a refusal by the library is raised as an exception. Funcao counts as given for CHQ, while
// CRT and ADM replace it with the choice of the host or the operator.
int TVexoTEFDCliDTEF::FazerRequisicao(int Funcao, const std::string& AHeader, double Valor,
                                      const std::string& Documento) {
  if (FAguardandoResposta) throw EVexoTEFDErro("Requisição anterior não concluida");
  if (AHeader == "CRT") {
    // Starts at -1 so that a handler that gives no answer is refused below instead of charging
    // some default card type.
    int item = -1;
    if (OnObtemInformacao) OnObtemInformacao(item);
    // Only a payment function makes a payment.
    if (item < 1 || !EhPagamento(item)) throw EVexoTEFDErro("Tipo de cartão não informado");
    Funcao = item;
  } else if (AHeader == "ADM") {
    TStringList opcoes;
    for (const TOpcaoADM& o : COpcoesADM) opcoes.Add(o.Texto);
    for (;;) {
      bool voltarMenu = false;
      int item = -1;
      OnExibeMenu("Selecione a operação desejada", opcoes, item, voltarMenu);
      // Going back with item 30 abandons the operation; going back with any other item shows the
      // menu again, with both answers reset.
      if (voltarMenu) {
        if (item == 30) return -1;
        continue;
      }
      // An index outside the table leaves Funcao at 0, which ChamarFuncao answers with -1, so the
      // request ends in an exception and no library function runs.
      if (item >= 0 && item < opcoes.Count()) Funcao = COpcoesADM[item].Funcao;
      break;
    }
  }

  const TDateTime agora = Agora();
  const std::string data = FormatDateTime("yyyymmdd", agora);
  const std::string hora = FormatDateTime("hhnnss", agora);
  // Two decimals are forced before the separator is dropped, giving cents: 12.5 becomes "1250",
  // and padded to 12 digits "000000001250".
  const std::string valor = OnlyNumber(FormatFloat("0.00", Valor));
  // The list covers the documents finished since the latest request;
  // ConfirmarEReimprimirTransacoesPendentes reads it to avoid confirming one twice.
  FDocumentosProcessados.clear();
  GravaLog("*** IniciaFuncaoDPOS. Modalidade: " + AHeader + " Valor: " + valor + " Documento: " + Documento +
           " Data: " + data + " Hora: " + hora);
  const std::string pValor = PadLeft(valor, 12, U'0');
  const std::string pCupom = PadLeft(Documento, 6, U'0');
  std::string pControle = hora;
  const int resultado = ChamarFuncao(Funcao, pValor, pCupom, pControle);
  // Raised before Resp().Clear(), so a refused request leaves the previous response and FIDSeq as
  // they were.
  if (resultado != 0) throw EVexoTEFDErro("Retorno DTEF -> " + std::to_string(resultado));
  // Function 11 ends here, with no receipt read and Resp() unchanged.
  if (Funcao == 11) return 0;

  Resp().Clear();
  ++FIDSeq;
  // The sequence number stands in for a missing document, so the record carries an identifier in
  // either case.
  const std::string documento = Documento.empty() ? std::to_string(FIDSeq) : Documento;
  TStringList comprovante;
  const bool administrativa = !EhPagamento(Funcao);
  // A return inside the first block leaves only that block; the second one still runs, so a
  // reprint that finds no file is confirmed too.
  Finalmente(
      [&] {
        // These two functions leave their text in the fixed file ULTIMO.PRN instead of a file
        // named after the control number.
        if (Funcao == 7 || Funcao == 9) {
          const std::string ultimo = FArqRespDTEF + "ULTIMO.PRN";
          if (!FileExists(ultimo)) return;
          comprovante.LoadFromFile(ultimo);
          // Deleted as soon as it is in memory, so that a later reprint cannot pick up this text
          // again.
          DeleteFile(ultimo);
          ImprimirComprovanteGerencial(comprovante, true);
          // ImprimirComprovanteGerencial saves a backup before printing. Nothing remains to be
          // confirmed after a restart, so it is removed whether or not the print succeeded.
          ApagaEVerifica(Resp().ArqBackup());
          return;
        }
        // Control "143005" on terminal "001" gives "143005.001". The folder is joined as it
        // stands, so FArqRespDTEF must already end with its separator.
        const std::string arquivo = FArqRespDTEF + pControle + "." + NumeroTerminal;
        comprovante.LoadFromFile(arquivo);
        if (administrativa) {
          ImprimirComprovanteGerencial(comprovante, true);
          ApagaEVerifica(arquivo);
          ApagaEVerifica(Resp().ArqBackup());
          return;
        }
        try {
          // Works in place: comprovante goes in as receipt lines and comes out as record lines,
          // which are then copied to the response.
          MontaArquivoResposta(pControle, comprovante);
        } catch (...) {
          // Approved, but its record is unreadable: undone at once, so that
          // no charge is left behind without a record.
          FinalizaTransacao();
          // Rethrown so that CRT and CHQ do not go on to ProcessarRespostaPagamento.
          throw;
        }
        TVexoTEFArquivo& conteudo = Resp().Conteudo;
        conteudo.Clear();
        for (const std::string& linha : comprovante) conteudo.Conteudo().Add(linha);
        // These lines hold what the request knows and the library's log does not supply, such as
        // the header and the document, so that a backup can be read back without the request.
        conteudo.GravaInformacao(899, 100, AHeader);
        conteudo.GravaInformacao(899, 101, std::to_string(FIDSeq));
        conteudo.GravaInformacao(899, 102, documento);
        // Rounded, not truncated: 0.29 * 100 is slightly under 29 in binary floating point and
        // would otherwise be stored as 28.
        conteudo.GravaInformacao(899, 103, std::to_string(std::llround(Valor * 100)));
        conteudo.GravaInformacao(899, 104, std::to_string(Funcao));
        conteudo.GravaInformacao(899, 130, "IMPRIMINDO...");
        Resp().TipoGP = gpCliDTEF;
        // Runs after the last line is added, since it reads the properties from the record as it
        // then stands.
        Resp().ConteudoToProperty();
      },
      [&] {
        // A payment must stay unconfirmed here, because it is settled by CNF after it has been
        // registered. Administrative functions have no such later step.
        if (!administrativa) return;
        ChamarConfirmacao(xConfirmaCartaoCredito, pControle);
        FinalizaTransacao();
      });
  return 0;
}

// One buffer serves both ways: the name of the wanted log goes in and the library writes the log
// over it.
std::string TVexoTEFDCliDTEF::ObtemLog(const std::string& Tipo) {
  char buffer[258] = {};
  // Copies at most 257 bytes, which keeps a zero at the end of the name sent.
  memcpy(buffer, Tipo.data(), std::min<size_t>(Tipo.size(), sizeof buffer - 1));
  if (xObtemLogUltimaTransacao) xObtemLogUltimaTransacao(buffer);
  // Trailing blanks are dropped, so the record may be shorter than its layout; Trecho then returns
  // empty text for the fields past the end.
  return TrimRight(std::string(buffer, strnlen(buffer, sizeof buffer)));
}

// Replaces the receipt in aRetorno with lines of the form "134-000 = value", combining the
// receipt, the control number and two logs of the last transaction. An exception here makes
// FazerRequisicao finish the transaction in the library.
void TVexoTEFDCliDTEF::MontaArquivoResposta(const std::string& aNSU, TStringList& aRetorno) {
  TStringList primeira, segunda;
  // The line containing "NSU D-TEF" is the last of the first copy and what follows it is the
  // second. Without that line the whole receipt is the first copy and the second stays empty.
  bool naPrimeira = true;
  for (const std::string& linha : aRetorno) {
    (naPrimeira ? primeira : segunda).Add(linha);
    if (naPrimeira && linha.find("NSU D-TEF") != std::string::npos) naPrimeira = false;
  }
  const std::string dados = ObtemLog("");
  const std::string estendido = ObtemLog("LOGESTENDIDO");

  // These values stay when the type in the log matches none of the codes below.
  std::string codigo = "99", descricao = "Outros Cartões";
  const std::string tipo = Trecho(dados, 11, 3);
  if (tipo == "CHQ") codigo = "00", descricao = "Cheque";
  if (tipo == "CDB") codigo = "01", descricao = "Cartão de Débito";
  if (tipo == "CCR") codigo = "02", descricao = "Cartão de Crédito";
  if (tipo == "CCV") codigo = "03", descricao = "Cartão tipo Voucher";
  if (tipo == "CEL") codigo = "04", descricao = "Recarga Celular";
  if (tipo == "QRC") codigo = "05", descricao = "QR Code";
  const std::string tipoOperacao = Trecho(dados, 112, 2);
  // Appended to the type code in field 100: "CCR" with "PD" gives "0201". An unknown operation
  // adds nothing, leaving "02".
  const std::string operacao = tipoOperacao == "AV"   ? "00"
                               : tipoOperacao == "PD" ? "01"
                               : tipoOperacao == "PS" ? "02"
                               : tipoOperacao == "PC" ? "03"
                                                      : "";
  // The digit fields are read strictly: a record that is not a number fails.
  const auto numero = [](const std::string& Digitos) {
    // A blank field counts as "0", and leading zeros disappear: "000000001500" becomes "1500".
    return Trim(Digitos).empty() ? std::string("0") : std::to_string(StrToInt64(Trim(Digitos)));
  };

  // Cleared only now, because the receipt had to be split into its two copies first.
  aRetorno.Clear();
  aRetorno.Add("134-000 = " + aNSU);
  aRetorno.Add("100-000 = " + codigo + operacao);
  aRetorno.Add("101-000 = " + descricao);
  aRetorno.Add("102-000 = T.E.F.");
  // The log has the date as ddmmyyyy from position 14 and the time from 22; they are put together
  // as yyyymmddhhnnss, the order in which ConteudoToProperty reads them.
  aRetorno.Add("105-000 = " + Trecho(dados, 18, 4) + Trecho(dados, 16, 2) + Trecho(dados, 14, 2) +
               Trecho(dados, 22, 6));
  // Encoded because each field takes a single line and the receipt has line breaks.
  aRetorno.Add("121-000 = " + BinaryStringToString(primeira.Text()));
  aRetorno.Add("122-000 = " + BinaryStringToString(segunda.Text()));
  if (codigo == "04") {
    aRetorno.Add("123-000 = " + Trim(Trecho(dados, 14, 8)));
    aRetorno.Add("124-000 = " + Trim(Trecho(dados, 22, 6)));
    aRetorno.Add("125-000 = " + Trim(Trecho(dados, 47, 12)));
    aRetorno.Add("126-000 = " + Trim(Trecho(dados, 62, 12)));
    aRetorno.Add("127-000 = " + Trim(Trecho(dados, 74, 5)));
    aRetorno.Add("128-000 = " + Trim(Trecho(dados, 81, 40)));
  }
  // Written for debit cards only; ConteudoToProperty adds this amount to the total.
  if (codigo == "01") aRetorno.Add("130-000 = " + numero(Trecho(dados, 215, 12)));
  const std::string desconto = numero(Trecho(estendido, 51, 12));
  // A zero or blank discount writes no line, so ConteudoToProperty has nothing to subtract.
  if (StrToInt64Def(desconto, 0) > 0) aRetorno.Add("135-000 = " + desconto);
  aRetorno.Add("140-000 = " + Trecho(estendido, 120, 14));
}

// ============================================================ confirmation

int TVexoTEFDCliDTEF::ChamarConfirmacao(TDTEFTexto Funcao, const std::string& NSU) {
  // The -1 for an unbound function is neither 0 nor 11, so FinalizarTransacao takes no further
  // step on it.
  return Funcao ? Funcao(NSU.c_str()) : -1;
}

int TVexoTEFDCliDTEF::FinalizaTransacao() { return xFinalizaTransacao ? xFinalizaTransacao() : -1; }

// Confirms one transaction with the function that matches its card type. Confirma tells whether it
// is the last of the sale, in which case the library's own transaction is finished as well.
void TVexoTEFDCliDTEF::FinalizarTransacao(const std::string& Operacao, bool Confirma,
                                          const std::string& NSU, const std::string& DocumentoVinculado) {
  // The host is asked again for the payment function, with the same numbers as in ChamarFuncao.
  // Left at 0, the general xConfirmaCartao is used; any negative answer finishes the transaction
  // without a card confirmation.
  int tipoTransacao = 0;
  if (OnObtemInformacao) OnObtemInformacao(tipoTransacao);
  if (tipoTransacao < 0) tipoTransacao = -1;
  // Each document is followed by a bar, so that whole numbers can be searched for later.
  FDocumentosProcessados += DocumentoVinculado + "|";
  const TDateTime agora = Agora();
  GravaLog("*** FinalizaTransacaoDPOS. Confirma: " + std::string(Confirma ? "SIM" : "NAO") + " Documento: " +
           DocumentoVinculado + " Data: " + FormatDateTime("yyyymmdd", agora) + " Hora: " +
           FormatDateTime("hhnnss", agora));
  // ADM passes "0": the confirmation belongs to FazerRequisicao, so only the log line and the list
  // entry are made here.
  if (Operacao == "0") return;
  int status;
  switch (tipoTransacao) {
    case -1: status = FinalizaTransacao(); break;
    case 0:
    case 13: status = ChamarConfirmacao(xConfirmaCartao, NSU); break;
    case 1: status = ChamarConfirmacao(xConfirmaCartaoCredito, NSU); break;
    case 2: status = ChamarConfirmacao(xConfirmaCartaoDebito, NSU); break;
    case 3: status = ChamarConfirmacao(xConfirmaCartaoVoucher, NSU); break;
    case 10: status = ChamarConfirmacao(xConfirmaCartaoFrota, NSU); break;
    default: status = -1; break;
  }
  // While other payments of the sale await confirmation, Confirma is false and the library's
  // transaction is kept open for them.
  if (status == 0 && Confirma) {
    FinalizaTransacao();
  } else if (status == 11) {
    // Status 11 is treated as a transaction that did not take place: the operator is told and NCN
    // finishes it in the library, whatever Confirma says.
    Dono().DoExibeMsg(opmOK, "Transação não efetuada.");
    NCN(Operacao, NSU, "", 0, "");
  }
}

void TVexoTEFDCliDTEF::CNF(const std::string& Rede, const std::string& NSU, const std::string&,
                           const std::string& DocumentoVinculado) {
  // The library's transaction is finished with the last confirmation of the sale.
  int naoConfirmadas = 0;
  // The response being confirmed is still counted if it is not marked as sent, hence the limit of
  // 2. With three pending and two already sent, the count is 1 and this confirmation is the last;
  // an empty list gives the same result.
  const TVexoTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
  for (int i = 0; i < pendentes.Count(); ++i)
    if (!pendentes.Objects(i)->CNFEnviado()) ++naoConfirmadas;
  FinalizarTransacao(Rede, naoConfirmadas < 2, NSU, DocumentoVinculado);
}

// No identifier reaches the library: what ends is the transaction it has open, not one selected by
// NSU.
void TVexoTEFDCliDTEF::NCN(const std::string&, const std::string&, const std::string&, double, const std::string&) {
  FinalizaTransacao();
}

bool TVexoTEFDCliDTEF::CNC() {
  const TVexoTEFDResp& r = Resp();
  return CNC(std::string(r.Rede), std::string(r.NSU), r.DataHoraTransacaoComprovante, r.ValorTotal,
             std::string(r.CodigoAutorizacaoTransacao));
}

// Always raises. The type of the exception tells the caller that the charge stands and its record
// must be kept, and the message gives the NSU and the amount the operator needs in the menu.
bool TVexoTEFDCliDTEF::CNC(const std::string&, const std::string& NSU, TDateTime, double Valor, const std::string&) {
  throw EVexoTEFDSemDesfazimento("A transação D-TEF NSU " + NSU + " de R$ " + FormatFloatBr(Valor) +
                                 " deve ser cancelada pelo menu Administrativo (Cancelamento).");
}

// ============================================================ operations

bool TVexoTEFDCliDTEF::ADM() {
  // Only leaving the menu gives false; a failed operation reaches the caller as an exception.
  if (FazerRequisicao(0, "ADM", 0, "0") != 0) return false;
  FinalizarTransacao("0", true, "", "");
  return true;
}

bool TVexoTEFDCliDTEF::CRT(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                           int) {
  // Comes before the library call, so that an amount refused here is never charged.
  VerificarTransacaoPagamento(Valor);
  // For CRT a failure is an exception, never a return of -1, so the next line runs only with an
  // approved response in Resp().
  const int sts = FazerRequisicao(0, "CRT", Valor, DocumentoVinculado);
  ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
  return sts == 0;
}

bool TVexoTEFDCliDTEF::CHQ(double Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado,
                           const std::string&, char, const std::string&, TDateTime, const std::string&,
                           const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&, const std::string&) {
  VerificarTransacaoPagamento(Valor);
  // Function 5 is fixed, so the host is not asked for a card type. The bank, account and cheque
  // arguments are not used; ChamarFuncao sends constants in their place.
  const int sts = FazerRequisicao(5, "CHQ", Valor, DocumentoVinculado);
  ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
  return sts == 0;
}

bool TVexoTEFDCliDTEF::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, double Valor) {
  // FazerRequisicao has already filled the response, so there is no answer to read and the base's
  // rule for library clients does the rest; only the printer question is specific.
  return RegistrarRespostaPagamento(IndiceFPG_ECF, Valor, "Impressora não responde\r\nDeseja imprimir novamente ?");
}

// Settles the backups found after a restart. A document already finished since the latest request
// is not confirmed again, though the base still treats its backup as handled.
void TVexoTEFDCliDTEF::ConfirmarEReimprimirTransacoesPendentes() {
  ConfirmarEReimprimirBackups([&](TVexoTEFDResp& Resposta, int Restantes) {
    const std::string documento = Resposta.DocumentoVinculado;
    // Bars on both sides make the match exact: with "12|" in the list, "|12|" is found and "|1|"
    // is not. A response without a document is always confirmed.
    const bool processado = !documento.empty() &&
                            ("|" + FDocumentosProcessados).find("|" + documento + "|") != std::string::npos;
    if (!processado) CNF(std::string(Resposta.Rede), std::string(Resposta.NSU), Restantes < 2 ? "" : "I", "");
  });
}
