/*
 * Wraps the CliSiTef library and turns what it returns into a TEF response. The API class binds
 * its entry points together, on request or at the first call that needs them, and forwards each
 * call with strings converted to C pointers and results checked. The response side works in two
 * steps: GravaInformacao stores each coded value, and ConteudoToPropertyCliSiTef later goes
 * through the stored lines once to fill the typed properties and then derives the totals, flags
 * and instalments. Values are escaped when stored and unescaped when read, so both sides must keep
 * to the same pair of functions.
 */
#include "tef/VexoTEFCliSiTefComum.h"

#include <algorithm>
#include <vector>

#include "fiscal/base/VexoUtil.h"

namespace {

// The texts of a zero-terminated buffer, right-trimmed.
std::string TextoBuffer(const char* Buffer, size_t Tamanho) {
  // The scan stops at Tamanho, so a buffer that the library filled without a terminator is not
  // read past its end.
  size_t n = 0;
  while (n < Tamanho && Buffer[n] != '\0') ++n;
  return TrimRight(std::string(Buffer, n));
}

}  // namespace

// ============================================================ binding

void TVexoTEFCliSiTefAPI::SetInicializada(bool AValue) {
  // Setting the value it already has does nothing, so a bound library is not released and loaded
  // again.
  if (AValue == FInicializada) return;
  if (AValue)
    LoadDLLFunctions();
  else
    UnLoadDLLFunctions();
}

// Binds all eleven functions or none: the first one missing releases the library and raises
// EVexoTEFErro. Once bound, further calls return at once, which lets the wrappers call this every
// time.
void TVexoTEFCliSiTefAPI::LoadDLLFunctions() {
  if (FInicializada) return;
  // Taken once, so all the functions come from the same file and the error message names the file
  // that was really tried.
  const std::string arquivo = LibFullName();
  const auto vincula = [&](const char* Nome, auto& Destino) {
    if (FBiblioteca.Vincular(arquivo, Nome, Destino)) return;
    // The next try starts afresh, perhaps with another library.
    UnLoadDLLFunctions();
    throw EVexoTEFErro(std::string("Erro ao carregar a função:") + Nome + " de: " + arquivo);
  };
  vincula("ConfiguraIntSiTefInterativoEx", xConfiguraIntSiTefInterativoEx);
  vincula("IniciaFuncaoSiTefInterativo", xIniciaFuncaoSiTefInterativo);
  vincula("ContinuaFuncaoSiTefInterativo", xContinuaFuncaoSiTefInterativo);
  vincula("FinalizaFuncaoSiTefInterativo", xFinalizaFuncaoSiTefInterativo);
  vincula("EscreveMensagemPermanentePinPad", xEscreveMensagemPermanentePinPad);
  vincula("ObtemQuantidadeTransacoesPendentes", xObtemQuantidadeTransacoesPendentes);
  vincula("ValidaCampoCodigoEmBarras", xValidaCampoCodigoEmBarras);
  vincula("EnviaRecebeSiTefDireto", xEnviaRecebeSiTefDireto);
  vincula("VerificaPresencaPinPad", xVerificaPresencaPinPad);
  vincula("ObtemDadoPinPadDiretoEx", xObtemDadoPinPadDiretoEx);
  vincula("LeDigitoPinPad", xLeDigitoPinPad);
  // Set only after the last function is bound, so a failed attempt is tried again on the next
  // call.
  FInicializada = true;
}

void TVexoTEFCliSiTefAPI::UnLoadDLLFunctions() {
  // The pointers must be cleared along with the library. Vincular skips a pointer that is already
  // set, so a stale one would pass as bound and lead into unloaded code.
  FBiblioteca.Liberar();
  xConfiguraIntSiTefInterativoEx = nullptr;
  xIniciaFuncaoSiTefInterativo = nullptr;
  xContinuaFuncaoSiTefInterativo = nullptr;
  xFinalizaFuncaoSiTefInterativo = nullptr;
  xEscreveMensagemPermanentePinPad = nullptr;
  xObtemQuantidadeTransacoesPendentes = nullptr;
  xValidaCampoCodigoEmBarras = nullptr;
  xEnviaRecebeSiTefDireto = nullptr;
  xVerificaPresencaPinPad = nullptr;
  xObtemDadoPinPadDiretoEx = nullptr;
  xLeDigitoPinPad = nullptr;
  FInicializada = false;
}

int TVexoTEFCliSiTefAPI::ConfiguraIntSiTefInterativo(const std::string& pEnderecoIP, const std::string& pCodigoLoja,
                                                     const std::string& pNumeroTerminal, int16_t ConfiguraResultado,
                                                     const std::string& pParametrosAdicionais) {
  // Loads on demand, so a missing library or function reaches the caller as an exception. The -1
  // below is the code that TraduzirErroTransacao words as a module not initialised.
  LoadDLLFunctions();
  if (!xConfiguraIntSiTefInterativoEx) return -1;
  return xConfiguraIntSiTefInterativoEx(pEnderecoIP.c_str(), pCodigoLoja.c_str(), pNumeroTerminal.c_str(),
                                        ConfiguraResultado, pParametrosAdicionais.c_str());
}

int TVexoTEFCliSiTefAPI::IniciaFuncaoSiTefInterativo(int Modalidade, const std::string& pValor,
                                                     const std::string& pNumeroCuponFiscal,
                                                     const std::string& pDataFiscal, const std::string& pHorario,
                                                     const std::string& pOperador, const std::string& pParamAdic) {
  LoadDLLFunctions();
  if (!xIniciaFuncaoSiTefInterativo) return -1;
  return xIniciaFuncaoSiTefInterativo(Modalidade, pValor.c_str(), pNumeroCuponFiscal.c_str(), pDataFiscal.c_str(),
                                      pHorario.c_str(), pOperador.c_str(), pParamAdic.c_str());
}

int TVexoTEFCliSiTefAPI::ContinuaFuncaoSiTefInterativo(int16_t& ProximoComando, int32_t& TipoCampo,
                                                       int16_t& TamanhoMinimo, int16_t& TamanhoMaximo, char* pBuffer,
                                                       int32_t TamMaxBuffer, int32_t ContinuaNavegacao) {
  // The library gets the addresses of the caller's own variables, so what it writes there is seen
  // after the return. The buffer is the caller's too, and TamMaxBuffer must not exceed its real
  // size.
  LoadDLLFunctions();
  if (!xContinuaFuncaoSiTefInterativo) return -1;
  return xContinuaFuncaoSiTefInterativo(&ProximoComando, &TipoCampo, &TamanhoMinimo, &TamanhoMaximo, pBuffer,
                                        TamMaxBuffer, ContinuaNavegacao);
}

void TVexoTEFCliSiTefAPI::FinalizaFuncaoSiTefInterativo(int16_t pConfirma, const std::string& pCupomFiscal,
                                                        const std::string& pDataFiscal, const std::string& pHoraFiscal,
                                                        const std::string& pParamAdic) {
  LoadDLLFunctions();
  if (!xFinalizaFuncaoSiTefInterativo) return;
  xFinalizaFuncaoSiTefInterativo(pConfirma, pCupomFiscal.c_str(), pDataFiscal.c_str(), pHoraFiscal.c_str(),
                                 pParamAdic.c_str());
}

int TVexoTEFCliSiTefAPI::DefineMensagemPermanentePinPad(const std::string& Mensagem) {
  LoadDLLFunctions();
  if (!xEscreveMensagemPermanentePinPad) return -1;
  return xEscreveMensagemPermanentePinPad(Mensagem.c_str());
}

int TVexoTEFCliSiTefAPI::ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal) {
  LoadDLLFunctions();
  if (!xObtemQuantidadeTransacoesPendentes) return -1;
  // The date goes as eight digits, so 5 March 2024 becomes 20240305. The temporary string lives
  // until the end of the statement, which keeps its pointer valid during the call.
  return xObtemQuantidadeTransacoesPendentes(FormatDateTime("yyyymmdd", Data).c_str(), CupomFiscal.c_str());
}

int TVexoTEFCliSiTefAPI::EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                                const std::string& DadosTx, std::string& DadosRx,
                                                int16_t& CodigoResposta, int16_t TempoEsperaRx,
                                                const std::string& CupomFiscal, bool Confirmar,
                                                const std::string& Operador) {
  LoadDLLFunctions();
  // Emptied before the call, so an error does not leave the previous answer in place.
  DadosRx.clear();
  if (!xEnviaRecebeSiTefDireto) return -1;
  // Read once, so that the date and the time sent belong to the same moment; two readings around
  // midnight could pair the old date with the new time.
  const TDateTime agora = Now();
  // The size is passed on as int16_t, so it has to stay at or below 32767.
  std::vector<char> buffer(20001, '\0');
  // The length sent counts the terminating zero and must also fit int16_t, so DadosTx can hold at
  // most 32766 characters.
  const int resultado = xEnviaRecebeSiTefDireto(
      RedeDestino, FuncaoSiTef, OffsetCartao, DadosTx.c_str(), static_cast<int16_t>(DadosTx.size() + 1),
      buffer.data(), static_cast<int16_t>(buffer.size()), &CodigoResposta, TempoEsperaRx, CupomFiscal.c_str(),
      FormatDateTime("yyyymmdd", agora).c_str(), FormatDateTime("hhnnss", agora).c_str(), Operador.c_str(),
      static_cast<int16_t>(Confirmar ? 1 : 0));
  // A positive result is taken as the number of bytes received. It is held within the buffer: -5
  // gives 0 and so an empty answer, and 30000 would give 20001.
  const size_t n = std::min<size_t>(static_cast<size_t>(std::max(resultado, 0)), buffer.size());
  DadosRx = TrimRight(std::string(buffer.data(), n));
  return resultado;
}

int TVexoTEFCliSiTefAPI::ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo) {
  LoadDLLFunctions();
  if (!xValidaCampoCodigoEmBarras) return -1;
  return xValidaCampoCodigoEmBarras(Dados.c_str(), &Tipo);
}

bool TVexoTEFCliSiTefAPI::VerificaPresencaPinPad() {
  LoadDLLFunctions();
  // Only the answer 1 counts as present; error codes read as no pin pad.
  return xVerificaPresencaPinPad && xVerificaPresencaPinPad() == 1;
}

std::string TVexoTEFCliSiTefAPI::ObtemDadoPinPadDiretoEx(int TipoDocumento, const std::string& ChaveAcesso,
                                                         const std::string& Identificador) {
  // Unlike the wrappers above, this one does not load the library: until something else has bound
  // it, the answer is empty.
  if (!xObtemDadoPinPadDiretoEx) return "";
  std::string entrada;
  switch (TipoDocumento) {
    case 1: entrada = "011111DIGITE O CPF                    CONFIRME O CPF  |xxx.xxx.xxx-xx  "; break;
    case 2:
      entrada =
          "020808CNPJ Entre os 8 digitos iniciais Confirma os 8 ?|xx.xxx.xxx/     0606CNPJ Entre os 6 digitos "
          "finais  Confirma os 6 ? |xxxx-xx         ";
      break;
    case 3: entrada = "011111NUMERO CELULAR                  CONFIRME NUMERO |(xx) xxxxx-xxxx  "; break;
    // Another document type ends here, before the pin pad is asked anything.
    default: return "";
  }
  // Zero-filled and read through TextoBuffer, so a short answer ends at its first zero.
  char saida[23] = {};
  if (xObtemDadoPinPadDiretoEx(ChaveAcesso.c_str(), Identificador.c_str(), entrada.c_str(), saida) != 0) return "";
  const std::string texto = TextoBuffer(saida, sizeof saida);
  // Positions count from 1, so this skips four leading characters and takes up to 14.
  if (TipoDocumento != 2) return CopyNativeString(texto, 5, 14);
  std::string cnpj = CopyNativeString(texto, 5, 19);
  // The number is asked for in two parts, of 8 and 6 digits, with two characters between them in
  // the answer. An answer of 20 characters loses its first four, leaving 16, and erasing the two
  // after the eighth leaves the 14 digits.
  if (cnpj.size() >= 8) cnpj.erase(8, 2);
  return cnpj;
}

std::string TVexoTEFCliSiTefAPI::LeDigitoPinPad(const std::string& MensagemDisplay) {
  // Also relies on the library being bound already. An empty result can mean that, a failed read
  // or no text, and the caller cannot tell which.
  if (!xLeDigitoPinPad) return "";
  char saida[6] = {};
  if (xLeDigitoPinPad(MensagemDisplay.c_str(), saida) != 0) return "";
  return TextoBuffer(saida, sizeof saida);
}

// Codes outside the table give an empty text just as 0 does, so success must be judged by the code
// and not by the missing message.
std::string TVexoTEFCliSiTefAPI::TraduzirErroInicializacao(int Sts) {
  switch (Sts) {
    case 1: return "Endereço IP inválido ou não resolvido";
    case 2: return "Código da loja inválido";
    case 3: return "Código de terminal inválido";
    case 6: return "Erro na inicialização do TCP/IP";
    case 7: return "Falta de memória";
    case 8: return "Não encontrou a CliSiTef ou ela está com problemas";
    case 10:
      return "Erro de acesso na pasta CliSiTef (possível falta de permissão para escrita) \r\nou o PinPad não está "
             "devidamente configurado no arquivo CliSiTef.ini \r\nou parâmetros IdLoja e IdTerminal inválidos";
    case 11: return "Dados inválidos passados pela automação.";
    case 12: return "Modo seguro não ativo (possível falta de configuração no servidor SiTef do arquivo .cha).";
    case 13: return "Caminho da DLL inválido (o caminho completo das bibliotecas está muito grande).";
    default: return "";
  }
}

// Only 0 gives an empty text here; each other code has a message, from the table or from the
// general cases at the end.
std::string TVexoTEFCliSiTefAPI::TraduzirErroTransacao(int Sts) {
  switch (Sts) {
    case 0: return "";
    case -1: return "Módulo não inicializado";
    case -2: return "Operação cancelada pelo operador";
    case -3: return "Fornecido um código de função inválido";
    case -4: return "Falta de memória para rodar a função";
    case -5: return "Sem comunicação com o SiTef";
    case -6: return "Operação cancelada pelo usuário no PinPad";
    case -8: return "A CliSiTef não possui a implementação da função necessária, provavelmente está desatualizada";
    case -9:
      return "A automação chamou a rotina ContinuaFuncaoSiTefInterativo sem antes iniciar uma função iterativa";
    case -10: return "Algum parâmetro obrigatório não foi passado pela automação comercial";
    case -12:
      return "Erro na execução da rotina iterativa. Provavelmente o processo iterativo anterior não foi executado "
             "até o final";
    case -13: return "Documento fiscal não encontrado nos registros da CliSiTef.";
    case -15: return "Operação cancelada pela automação comercial";
    case -20: return "Parâmetro inválido passado para a função";
    case -21: return "Utilizada uma palavra proibida, por exemplo SENHA, para coletar dados em aberto no pinpad.";
    case -25: return "Erro no Correspondente Bancário: Deve realizar sangria.";
    case -30: return "Erro de acesso a arquivo";
    case -40: return "Transação negada pelo SiTef";
    case -41: return "Dados inválidos";
    case -43: return "Problema na execução de alguma das rotinas no pinpad";
    case -50: return "Transação não segura";
    case -100: return "Result interno do módulo";
    default:
      // The sign picks the wording for unlisted codes: -7 is reported as an internal error and 5
      // as a refusal by the authoriser, each with its number.
      if (Sts < 0) return "Erros detectados internamente pela rotina (" + std::to_string(Sts) + ")";
      return "Negada pelo autorizador (" + std::to_string(Sts) + ")";
  }
}

// ============================================================ response

namespace {

// Codes that may occur several times in one transaction and so need numbered slots. The totals 609
// and 610 fall outside the ranges and stay single.
bool CodigoRepetido(int Codigo) {
  return Codigo == 141 || Codigo == 142 || (Codigo >= 600 && Codigo <= 607) || (Codigo >= 611 && Codigo <= 624);
}

// A stored value with its escapes undone, read through the typed views.
TVexoInformacao Valor(TVexoTEFArquivo& Conteudo, int Identificacao, int Sequencia) {
  TVexoInformacao info;
  info.SetAsString(StringToBinaryString(Conteudo.LeInformacao(Identificacao, Sequencia).GetAsString()));
  return info;
}

}  // namespace

void TVexoTEFDRespCliSiTef::GravaInformacao(int Identificacao, const std::string& Informacao) {
  // Single codes go to sequence 0. A repeated code takes the first blank sequence from 1 up, so
  // the third value of code 600 is stored as 600 with sequence 3, the number by which the 607 case
  // below looks it up.
  int sequencia = 0;
  if (CodigoRepetido(Identificacao)) {
    sequencia = 1;
    while (!Trim(Conteudo.LeInformacao(Identificacao, sequencia).GetAsString()).empty()) ++sequencia;
  }
  // Escaped for storage; StringToBinaryString reverses this wherever the value is read.
  Conteudo.GravaInformacao(Identificacao, sequencia, BinaryStringToString(Informacao));
}

void TVexoTEFDRespCliSiTef::ConteudoToProperty() { ConteudoToPropertyCliSiTef(*this); }

// Takes the base response type, so it serves other response classes besides the one above.
void ConteudoToPropertyCliSiTef(TVexoTEFResp& R) {
  // The total is built by adding and subtracting, and the debit and credit flags are only ever
  // switched on below, so a second run without this reset would keep or double old results.
  R.ValorTotal = 0;
  R.ImagemComprovante1aVia.Clear();
  R.ImagemComprovante2aVia.Clear();
  R.Debito = R.Credito = R.Digitado = false;

  for (int i = 0; i < R.Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = R.Conteudo.Linha(i);
    const int codigo = linha.Identificacao();
    TVexoInformacao info;
    // Unescaped into a copy, leaving the stored line as it was.
    info.SetAsString(StringToBinaryString(linha.Informacao().GetAsString()));
    const std::string texto = info.GetAsString();
    switch (codigo) {
      case 29: R.Digitado = texto == "True"; break;
      case 100: {
        R.ModalidadePagto = texto;
        // The first two characters give the kind of card and the next two the form of payment.
        // With 0203 the result is credit, in instalments, by parcADM; with just 02 the form is
        // missing, reads as 0 and gives opAvista.
        const int tipo = StrToIntDef(CopyNativeString(texto, 1, 2), 0);
        const int forma = StrToIntDef(CopyNativeString(texto, 3, 2), 0);
        if (tipo == 1) R.Debito = true;
        if (tipo == 2) R.Credito = true;
        if (forma == 2) R.ParceladoPor = parcLoja;
        if (forma == 3) R.ParceladoPor = parcADM;
        R.TipoOperacao = forma == 0 ? opAvista : forma == 1 ? opPreDatado : (forma == 2 || forma == 3) ? opParcelado
                                                                                                        : opOutras;
        break;
      }
      case 101: R.ModalidadePagtoExtenso = texto; break;
      case 102: R.ModalidadePagtoDescrita = texto; break;
      case 105:
        R.DataHoraTransacaoComprovante = info.GetAsTimeStampSQL();
        // One stamp serves for all three times. The instalment due dates below are counted from
        // the host's.
        R.DataHoraTransacaoHost = R.DataHoraTransacaoLocal = R.DataHoraTransacaoComprovante;
        break;
      case 106: R.IdCarteiraDigital = texto; break;
      case 107: R.NomeCarteiraDigital = texto; break;
      case 120: R.Autenticacao = texto; break;
      // Line breaks are unified before the text is split, since the number of lines is used after
      // the loop.
      case 121: R.ImagemComprovante1aVia.SetText(ChangeLineBreak(texto, "\r\n")); break;
      case 122: R.ImagemComprovante2aVia.SetText(ChangeLineBreak(texto, "\r\n")); break;
      case 123: R.TipoTransacao = info.GetAsInteger(); break;
      case 130:
        R.Saque = info.GetAsFloat();
        // Together with the discount of code 4029 this adjusts the total whichever line comes
        // first: 50 withdrawn and 5 off contribute 45.
        R.ValorTotal += R.Saque;
        break;
      case 131: R.Instituicao = texto; break;
      case 132: R.CodigoBandeiraPadrao = texto; break;
      case 133: R.NSU_TEF = texto; break;
      case 134: R.NSU = texto; break;
      case 135: R.CodigoAutorizacaoTransacao = texto; break;
      case 136: R.BIN = texto; break;
      case 139: R.ValorEntradaCDC = info.GetAsFloat(); break;
      case 140: R.DataEntradaCDC = info.GetAsDate(); break;
      case 156: R.Rede = texto; break;
      case 157: R.Estabelecimento = texto; break;
      case 158: R.CodigoRedeAutorizada = texto; break;
      case 501: R.TipoPessoa = info.GetAsInteger() == 0 ? 'J' : 'F'; break;
      case 502: R.DocumentoPessoa = texto; break;
      case 504: R.TaxaServico = info.GetAsFloat(); break;
      case 505:
      // Either code sets the count, and the later line wins. The clamp turns a negative count into
      // 0 and limits how many instalments are created below.
      case 511: R.QtdParcelas = std::clamp(info.GetAsInteger(), 0, CMaxParcelas); break;
      case 506: R.DataPreDatado = info.GetAsDate(); break;
      case 515: R.DataHoraTransacaoCancelada = info.GetAsDate(); break;
      case 516: R.NSUTransacaoCancelada = texto; break;
      case 527: R.DataVencimento = info.GetAsDate(); break;
      case 584: R.QRCode = texto; break;
      case 589: R.CodigoOperadoraCelular = texto; break;
      case 590: R.NomeOperadoraCelular = texto; break;
      case 591: R.ValorRecargaCelular = info.GetAsFloat(); break;
      case 592: R.NumeroRecargaCelular = texto; break;
      case 607: {
        // The value of 607 is the number of the bill, and the bill's details sit in other codes
        // under that same sequence: for n = 2 the due date is 600 with sequence 2.
        const int n = info.GetAsInteger();
        // The first bill empties the list, so converting again does not duplicate the entries;
        // bill 1 must therefore come before the others.
        if (n == 1) R.CorrespBancarios.Clear();
        auto* cb = new TVexoTEFRespCB;
        cb->DataVencimento = Valor(R.Conteudo, 600, n).GetAsDate();
        cb->ValorPago = Valor(R.Conteudo, 601, n).GetAsFloat();
        cb->ValorOriginal = Valor(R.Conteudo, 602, n).GetAsFloat();
        cb->Acrescimo = Valor(R.Conteudo, 603, n).GetAsFloat();
        cb->Desconto = Valor(R.Conteudo, 604, n).GetAsFloat();
        cb->DataPagamento = Valor(R.Conteudo, 605, n).GetAsDate();
        cb->NSUTransacaoCB = Valor(R.Conteudo, 611, n).GetAsString();
        cb->TipoDocumento = Valor(R.Conteudo, 612, n).GetAsInteger();
        cb->NSUCancelamento = Valor(R.Conteudo, 623, n).GetAsString();
        cb->Documento = Valor(R.Conteudo, 624, n).GetAsString();
        R.CorrespBancarios.Add(cb);
        break;
      }
      case 609: R.CorrespBancarios.TotalTitulos = info.GetAsFloat(); break;
      case 610: R.CorrespBancarios.TotalTitulosNaoPago = info.GetAsFloat(); break;
      case 613:
        R.CMC7 = texto;
        // Takes characters 21 to 26 of the code line as the cheque number. Code 613 can repeat, in
        // which case the last line's values remain.
        R.Cheque = CopyNativeString(texto, 21, 6);
        break;
      case 626: R.Banco = texto; break;
      case 627: R.Agencia = texto; break;
      case 628: R.AgenciaDC = texto; break;
      case 629: R.Conta = texto; break;
      case 630: R.ContaDC = texto; break;
      case 950: R.NFCeSAT.CNPJCredenciadora = texto; break;
      case 951: R.NFCeSAT.Bandeira = texto; break;
      case 952: R.NFCeSAT.Autorizacao = texto; break;
      case 953: R.NFCeSAT.CodCredenciadora = texto; break;
      case 1002: R.NFCeSAT.DataExpiracao = texto; break;
      case 1003: R.NFCeSAT.DonoCartao = texto; break;
      case 1190: R.NFCeSAT.UltimosQuatroDigitos = texto; break;
      case 4029:
        R.Desconto = info.GetAsFloat();
        R.ValorTotal -= R.Desconto;
        break;
      case 4153: R.CodigoPSP = texto; break;
      // Codes not handled above go to the response's own handler, which receives the stored line
      // with its value still escaped.
      default: R.ProcessarTipoInterno(linha); break;
    }
  }

  // The longer of the two copies counts, so a receipt that came in only one of them still asks for
  // confirmation.
  R.QtdLinhasComprovante = std::max(R.ImagemComprovante1aVia.Count(), R.ImagemComprovante2aVia.Count());
  R.Confirmar = R.QtdLinhasComprovante > 0;
  // Success rests on code 133 having brought a value.
  R.Sucesso = !R.NSU_TEF.empty();

  // The instalments: the library's instalment answers come under sequence
  // 0, so each instalment takes its share and a due date 30 days apart.
  R.Parcelas.Clear();
  // A count of zero leaves the list empty and also keeps the division below from dividing by zero.
  if (R.QtdParcelas > 0) {
    // Each share is rounded to cents and the last instalment takes what is left: 100 in 3 gives
    // 33.33 twice, then 100 - 66.66 = 33.34, so the sum matches the total.
    const double valorParcela = RoundABNT(R.ValorTotal / R.QtdParcelas, -2, 0.00001);
    double acumulado = 0;
    for (int i = 1; i <= R.QtdParcelas; ++i) {
      auto* parcela = new TVexoTEFRespParcela;
      // TDateTime counts in days, so a sale on 1 January has its first due date on 31 January, at
      // the same time of day.
      parcela->Vencimento = R.DataHoraTransacaoHost + 30.0 * i;
      parcela->NSUParcela = R.NSU;
      if (i == R.QtdParcelas) {
        // Rounded again, because subtracting doubles can leave a tiny remainder beyond the cents.
        parcela->Valor = static_cast<double>(SimpleRoundToEX(R.ValorTotal - acumulado, -2));
      } else {
        acumulado += valorParcela;
        parcela->Valor = valorParcela;
      }
      R.Parcelas.Add(parcela);
    }
  }
}
