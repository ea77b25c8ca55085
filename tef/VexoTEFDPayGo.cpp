/*
 * Adapts the common file exchange to PayGo's numbered fields. On the way out, the client adds the
 * application's identity and a capability mask, then stamps the request before the base class
 * finishes it. On the way back, the response object masks the card, lets the base class fill the
 * common properties, and then settles receipts, card type, financing and confirmation from PayGo's
 * own fields. The confirmation flag read there later decides whether the client keeps a backup of
 * the answer.
 */
#include "tef/VexoTEFDPayGo.h"

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFD.h"
#include "tef/VexoTEFPayGoComum.h"
#include "tef/VexoTEFPayGoRedes.h"

namespace {

const std::string CArqReqPadrao = "C:\\PAYGO\\REQ\\intpos.001";

// A plain substring search, so a part of a code would match too. The empty header is refused first
// because find would report it at position 0.
bool Contem(const std::string& Lista, const std::string& Header) {
  return !Header.empty() && Lista.find(Header) != std::string::npos;
}

}  // namespace

// ============================================================ response

void TVexoTEFDRespPayGo::ConteudoToProperty() {
  // The manager may give the whole card number: only its masked form is
  // kept, and no expiry date (747), as the PayGo Web client keeps them.
  const int cartao = Conteudo.AchaLinha(740, 0);
  // Masking goes before the base conversion, so what is read from Conteudo afterwards, BIN
  // included, is already masked. The test keeps an answer without field 740 from gaining one.
  if (cartao >= 0) Conteudo.GravaInformacao(740, 0, MascararCartao(Conteudo.LeInformacao(740, 0).GetAsString()));
  Conteudo.GravaInformacao(747, 0, "");

  TVexoTEFDRespTXT::ConteudoToProperty();

  // A missing 737 counts as "3", both copies; "1" is the customer's only, "2" the establishment's
  // only. With another value both copies end up empty.
  std::string vias = Trim(Conteudo.LeInformacao(737, 0).GetAsString());
  if (vias.empty()) vias = "3";
  const bool viaCliente = vias == "1" || vias == "3";
  const bool viaEstabelecimento = vias == "2" || vias == "3";
  // The receipts' lines in one pass; a stated count goes no further than
  // the lines there are.
  TVexoTEFSequencias reduzidas, completas, estabelecimento;
  for (int i = 0; i < Conteudo.Count(); ++i) {
    TVexoTEFLinha& linha = Conteudo.Linha(i);
    if (linha.Identificacao() == 711) reduzidas.Guardar(linha);
    if (linha.Identificacao() == 713) completas.Guardar(linha);
    if (linha.Identificacao() == 715) estabelecimento.Guardar(linha);
  }
  const auto linhas = [](const TVexoTEFSequencias& Linhas, int Quantidade, TStringList& Via) {
    Via.Clear();
    for (int k = 1; k <= Linhas.Limitar(Quantidade); ++k) Via.Add(Linhas.Valor(k).GetAsString());
  };

  // The establishment's copy is settled first: without lines of its own (714 below 1) it takes the
  // first copy as the base conversion left it, which the customer's block below may clear or
  // replace.
  if (!viaEstabelecimento) {
    ImagemComprovante2aVia.Clear();
  } else {
    const int n = Conteudo.LeInformacao(714, 0).GetAsInteger();
    if (n < 1)
      ImagemComprovante2aVia.Assign(ImagemComprovante1aVia);
    else
      linhas(estabelecimento, n, ImagemComprovante2aVia);
  }

  if (!viaCliente) {
    ImagemComprovante1aVia.Clear();
  } else {
    const int reduzida = Conteudo.LeInformacao(710, 0).GetAsInteger();
    const int completa = Conteudo.LeInformacao(712, 0).GetAsInteger();
    // The host's preference gives way when that form has no lines: with the reduced one preferred,
    // 710 = 0 and 712 = 38, the 38 complete lines are used. If both are 0, the image stays as it
    // was.
    bool usaReduzida = ViaClienteReduzida;
    if ((usaReduzida ? reduzida : completa) == 0) usaReduzida = !usaReduzida;
    const int n = usaReduzida ? reduzida : completa;
    if (n > 0) linhas(usaReduzida ? reduzidas : completas, n, ImagemComprovante1aVia);
  }

  for (TStringList* via : {&ImagemComprovante1aVia, &ImagemComprovante2aVia})
    for (int i = 0; i < via->Count(); ++i) via->SetStrings(i, AjustaLinhaImagemComprovante((*via)[i]));
  QtdLinhasComprovante = std::max(ImagemComprovante1aVia.Count(), ImagemComprovante2aVia.Count());

  const std::string tipoCartao = Trim(Conteudo.LeInformacao(731, 0).GetAsString());
  // A blank 731 leaves both flags alone; a value other than "1" or "2" turns both off.
  if (!tipoCartao.empty()) {
    Credito = tipoCartao == "1";
    Debito = tipoCartao == "2";
  }
  const std::string financiamento = Trim(Conteudo.LeInformacao(732, 0).GetAsString());
  if (financiamento == "1") {
    TipoOperacao = opAvista;
    ParceladoPor = parcNenhum;
  } else if (financiamento == "2") {
    TipoOperacao = opParcelado;
    ParceladoPor = parcADM;
  } else if (financiamento == "3") {
    TipoOperacao = opParcelado;
    ParceladoPor = parcLoja;
  } else if (financiamento == "4" || financiamento == "5") {
    TipoOperacao = opPreDatado;
  }
  NFCeSAT.Autorizacao = NSU;
  // Only "2" asks for confirmation; a blank field keeps the value already there.
  const std::string confirmar = Trim(Conteudo.LeInformacao(729, 0).GetAsString());
  if (!confirmar.empty()) Confirmar = confirmar == "2";
}

void TVexoTEFDRespPayGo::ProcessarTipoInterno(TVexoTEFLinha& ALinha) {
  const TVexoInformacao& info = ALinha.Informacao();
  const std::string texto = info.GetAsString();
  switch (ALinha.Identificacao()) {
    case 707: ValorOriginal = info.GetAsFloat(); break;
    case 708: Saque = info.GetAsFloat(); break;
    case 709: Desconto = info.GetAsFloat(); break;
    case 727: TaxaServico = info.GetAsFloat(); break;
    case 739: {
      CodigoRedeAutorizada = texto;
      NFCeSAT.CodCredenciadora = texto;
      // The raw code stored above stands when it is not a positive number or the table lacks it;
      // otherwise the table's code replaces it, padded to three digits, as 5 to "005".
      const int codigo = StrToIntDef(Trim(texto), 0);
      if (codigo > 0)
        if (const TVexoTEFPayGoRede* rede = TabelaRedes().Find(codigo)) {
          NFCeSAT.Bandeira = rede->NomeTrad;
          NFCeSAT.CNPJCredenciadora = rede->CNPJ;
          NFCeSAT.CodCredenciadora = IntToStrZero(rede->CodSATCFe, 3);
        }
      break;
    }
    case 740:
      BIN = texto;
      // The last four characters, "1234" from "******1234"; a shorter text is taken whole.
      NFCeSAT.UltimosQuatroDigitos = texto.size() > 4 ? texto.substr(texto.size() - 4) : texto;
      break;
    case 741: NFCeSAT.DonoCartao = texto; break;
    case 748:
      NomeAdministradora = texto;
      NFCeSAT.Bandeira = texto;
      break;
    default: TVexoTEFDResp::ProcessarTipoInterno(ALinha); break;
  }
}

// ============================================================ client

TVexoTEFDPayGo::TVexoTEFDPayGo(TVexoTEFD* AOwner) : TVexoTEFDClassTXT(AOwner, gpPayGo, "PagGo") {
  SetArqReq(CaminhoTEF(CArqReqPadrao));
  SetArqResp(CaminhoTEF("C:\\PAYGO\\RESP\\intpos.001"));
  SetArqSTS(CaminhoTEF("C:\\PAYGO\\RESP\\intpos.sts"));
  SetArqTemp(CaminhoTEF("C:\\PAYGO\\REQ\\intpos.tmp"));
  SetGPExeName("");
  // Replaces the response object so that answers go through the PayGo conversion above; being new,
  // it needs its TipoGP set again.
  FResp = std::make_unique<TVexoTEFDRespPayGo>();
  FResp->TipoGP = gpPayGo;
}

void TVexoTEFDPayGo::Inicializar() {
  if (FInicializado) return;
  // Falls back to the TEF_DIAL folders only if the request path is still the default, its folder
  // is missing and the other exists; a path set by the host is kept. It runs before the base
  // initialisation, which thus starts with the final paths.
  if (ArqReq() == CaminhoTEF(CArqReqPadrao) && !DirectoryExists(ExtractFileDir(ArqReq())) &&
      DirectoryExists(CaminhoTEF("C:\\TEF_DIAL\\req"))) {
    SetArqReq(CaminhoTEF("C:\\TEF_DIAL\\req\\intpos.001"));
    SetArqResp(CaminhoTEF("C:\\TEF_DIAL\\resp\\intpos.001"));
    SetArqSTS(CaminhoTEF("C:\\TEF_DIAL\\resp\\intpos.sts"));
    SetArqTemp(CaminhoTEF("C:\\TEF_DIAL\\req\\intpos.tmp"));
    SetGPExeName(CaminhoTEF("C:\\TEF_DIAL\\tef_dial.exe"));
  }
  TVexoTEFDClassTXT::Inicializar();
}

void TVexoTEFDPayGo::AdicionarIdentificacao() {
  TVexoTEFD& dono = Dono();
  TVexoTEFDReq& req = dono.Req();
  const TVexoTEFDIdentificacao& id = dono.Identificacao;
  req.GravaInformacao(733, 0, "225");
  req.GravaInformacao(735, 0, id.NomeAplicacao());
  req.GravaInformacao(736, 0, id.VersaoAplicacao());
  req.GravaInformacao(738, 0, id.RegistroCertificacao());
  req.GravaInformacao(716, 0, id.RazaoSocial().empty() ? id.SoftwareHouse() : id.RazaoSocial());

  // Capabilities are added as bits to a fixed 4. With automatic payment, withdrawal or discount
  // counts only when the other is off, so both together still give 4. Without it, both give 7,
  // differentiated copies with the reduced one 31, value adjustment 127 and extended NSU 255.
  int mascara = 4;
  if (dono.AutoEfetuarPagamento()) {
    if (dono.SuportaSaque && !dono.SuportaDesconto) mascara += 1;
    if (dono.SuportaDesconto && !dono.SuportaSaque) mascara += 2;
  } else {
    if (dono.SuportaSaque) mascara += 1;
    if (dono.SuportaDesconto) mascara += 2;
    if (SuportaViasDiferenciadas) {
      mascara += 8;
      if (dono.ImprimirViaClienteReduzida) mascara += 16;
    }
    if (SuportaReajusteValor) mascara += 96;
    if (SuportaNSUEstendido) mascara += 128;
  }
  req.GravaInformacao(706, 0, std::to_string(mascara));
}

void TVexoTEFDPayGo::FinalizarRequisicao() {
  VerificarIniciouRequisicao();
  TVexoTEFDReq& req = Req();
  // Field 717 is sent only when field 22 is filled; 5 March 2024, 14:07:09 becomes "240305140709",
  // nn being the minutes. Both additions must precede the base call, which finishes the request.
  if (!Trim(req.Conteudo.LeInformacao(22, 0).GetAsString()).empty() &&
      Contem("CRT,CHQ,ADM,CNC,CNF,NCN", req.Header()))
    req.GravaInformacao(717, 0, FormatDateTime("yymmddhhnnss", req.DataHoraTransacaoComprovante()));
  if (Contem("CRT,ADM,CNC", req.Header())) req.GravaInformacao(725, 0, "VexoTEFDPayGo 1.0.2");
  TVexoTEFDClassTXT::FinalizarRequisicao();
}

void TVexoTEFDPayGo::ProcessarResposta() {
  // Set before the base processing, so that an answer needing no confirmation is handled with the
  // backup switched off.
  SalvarArquivoBackup = Resp().Confirmar;
  TVexoTEFDClassTXT::ProcessarResposta();
}
