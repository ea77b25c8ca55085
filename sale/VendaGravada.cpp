/*
 * Works on sales already recorded in cupom and cupom_item: cancels them and prints their documents
 * again. A cancellation commits its database changes as one transaction first; the module count,
 * the fuel dispensings and the web copy follow, so trouble there leaves the sale cancelled. A
 * reprint finds the sale's row, loads its XML into the till's one NF-e component, sets the
 * decimals from what is loaded and then lays out and prints the DANFE. Because that component and
 * the DANFE object belong to the till, each reprint clears the loaded documents and sets the
 * options it depends on.
 */
#include "sale/VendaGravada.h"

#include <QString>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/Posto.h"
#include "app/ImpressaoRelatorio.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "report/Relatorio.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/ModuloExterno.h"
#include "sale/Troca.h"

// Opens no transaction: the caller must hold one, or a failure halfway could leave the header
// cancelled with its items still live. Everything is keyed by codigo.
void CancelaRegistrosDaVenda(TConnection& c, const TVendaCancelada& venda) {
  TQuery q(&c, "update cupom set cancelado = 1, CANC_EX = 0, WEB_EX = 0 where codigo = :codigo");
  q.ParamByName("codigo").SetString(venda.Codigo);
  q.ExecSQL();
  // A separate update, so that a cancellation without a supervisor leaves COD_SUP_AUT as it was
  // instead of writing 0 over it.
  if (venda.Supervisor != 0) {
    TQuery sup(&c, "update cupom set COD_SUP_AUT = :cod where codigo = :codigo");
    sup.ParamByName("cod").SetInteger(venda.Supervisor);
    sup.ParamByName("codigo").SetString(venda.Codigo);
    sup.ExecSQL();
  }
  if (venda.Documento) {
    TQuery doc(&c, "update cupom set NFCE_CANCELADA = 'S' where codigo = :codigo");
    doc.ParamByName("codigo").SetString(venda.Codigo);
    doc.ExecSQL();
  }
  TQuery itens(&c, "update cupom_item set cancelado = 1 where cod_cupom = :codigo");
  itens.ParamByName("codigo").SetString(venda.Codigo);
  itens.ExecSQL();
  ReabreVouchers(c, venda.Codigo);
}

std::string CancelaVendaRegistrada(const TCaixaDaVenda& caixa, const TVendaCancelada& venda) {
  TConnection& c = caixa.Banco();
  // Stays 0 on a till without the order module, which skips the count's correction below.
  int batidos = 0;
  c.StartTransaction();
  try {
    // Counted before its lines are flagged.
    if (caixa.Ajustes().ModuloExterno) batidos = BatidosDaVenda(c, venda.Codigo);
    CancelaRegistrosDaVenda(c, venda);
    c.Commit();
  } catch (...) {
    // The failure may have come after the transaction ended, so it is checked before the rollback;
    // the error still reaches the caller.
    if (c.InTransaction()) c.Rollback();
    throw;
  }
  // Done only after the commit, so that a rolled back cancellation does not lower the count. A
  // sale with 3 of them adds -3.
  if (batidos > 0) IncNumBatido_modulo(c, -batidos);
  // Also after the commit: a fuel database that does not answer yields a message, not an undone
  // cancellation.
  return LiberaAbastecimentos(caixa, venda.Codigo);
}

// Each dispensing is given back on its own, so one that gets no answer does not stop the next.
// Only EPostoSemResposta is gathered this way; another exception leaves the loop and reaches the
// caller.
std::string LiberaAbastecimentos(const TCaixaDaVenda& caixa, const std::string& codigo) {
  if (!caixa.Ajustes().Posto) return "";
  TQuery itens(&caixa.Banco(), "Select NUMABAST from cupom_item where cod_cupom = :cupom");
  itens.ParamByName("cupom").SetString(codigo);
  itens.Open();
  std::string presos;
  for (; !itens.Eof(); itens.Next()) {
    const int64_t registro = itens.FieldByName("NUMABAST").AsInteger();
    // Items that did not come from a pump carry no positive register number.
    if (registro <= 0) continue;
    try {
      DevolveAbastecimento(TTrabalhoDoPasso(), registro);
    } catch (const EPostoSemResposta&) {  // logged with its cause
      // Builds the list for the message: registers 41 and 57 become "41, 57".
      presos += (presos.empty() ? "" : ", ") + IntToStr(registro);
    }
  }
  // The sale stays cancelled; the cashier knows which dispensings to free.
  if (presos.empty()) return "";
  return "A venda foi cancelada, mas a base do posto não respondeu: os abastecimentos " + presos +
         " continuam cobrados.";
}

TComprovanteCancelado CancelaComprovante(const TCaixaDaVenda& caixa, const TComprovanteGravado& venda, int supervisor) {
  // Cancelling again would only overwrite who authorised it.
  if (venda.Cancelado) return {false, "A venda " + venda.Numero + " já está cancelada.", ""};
  // The cancellation runs while this result is being built. If it throws, no result is returned
  // and nothing is copied for the web.
  TComprovanteCancelado r{true, "Cupom Cancelado", CancelaVendaRegistrada(caixa, {venda.Codigo, supervisor, true})};
  // The sale is already cancelled and committed here, so a failed copy is only logged and the
  // operator still gets the successful result.
  if (caixa.Ajustes().Web) try {
      SubirCupomWeb(venda.Chave, true, venda.CodCliente);
    } catch (const std::exception& e) {
      LogPDV("Cópia para a web: " + std::string(e.what()));
    }
  return r;
}

void ImprimeDANFE(const TCaixaDaVenda& caixa, TVexoNFeDANFCEFR& danfe, const std::string& tipo,
                  const std::string& titulo, const std::string& numero) {
  ImprimeDANFE(DANFEPreparado(caixa, danfe, numero), tipo, titulo, numero);
}

namespace {

// One line is enough to give three places to the quantities of all the loaded documents. A line in
// KG counts even when whole; otherwise the quantity is rounded to three places and compared with
// its whole part: 1.5 differs from 1 and counts, while 1.0004 rounds to 1.000 and does not.
bool QuantidadesComTresCasas(const TNotasFiscais& notas) {
  for (const NotaFiscal* nota : notas)
    for (const TDetCollectionItem* det : nota->NFe.Det) {
      const double qtde = det->Prod.qCom.ToDouble();
      if (AnsiUpperCase(det->Prod.uCom) == "KG" || RoundABNT(qtde, 3) != std::trunc(RoundABNT(qtde, 3))) return true;
    }
  return false;
}

}  // namespace

// The documents must be loaded in the till's component before this call, since the quantities are
// read from there and not from danfe.
void CasasDecimaisDoRecibo(const TCaixaDaVenda& caixa, TVexoNFeDANFCEFR& danfe) {
  TCasasDecimais& casas = danfe.CasasDecimais();
  if (caixa.Ajustes().Parametros.CONFERE_CASA_DECIMAL == 0) {
    casas.Formato = tdetInteger;
    casas.MaskqCom = casas.MaskvUnCom = "###,###,###,##0.00";
    casas.SetqCom(QuantidadesComTresCasas(caixa.NFCe().NotasFiscais()) ? 3 : 2);
    casas.SetvUnCom(2);
  } else {
    casas.Formato = tdetMascara;
    casas.MaskqCom = casas.MaskvUnCom = "###,###,###,##0.000";
    casas.SetqCom(3);
    casas.SetvUnCom(3);
  }
}

TRelDocumento& DANFEPreparado(const TCaixaDaVenda& caixa, TVexoNFeDANFCEFR& danfe, const std::string& numero) {
  // The decimals go first because the report is laid out with them.
  CasasDecimaisDoRecibo(caixa, danfe);
  TRelDocumento* documento = danfe.PreparedReport();
  if (!documento) throw ERelatorio("O cupom " + numero + " não tem o que imprimir");
  return *documento;
}

std::string ImprimeDANFE(const TRelDocumento& documento, const std::string& tipo, const std::string& titulo,
                         const std::string& numero, bool silencioso) {
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarProgresso = false;
  opcoes.Silencioso = silencioso;
  opcoes.NomeDocumento = titulo;
  return ImprimeRelatorio(documento, opcoes, tipo, numero);
}

namespace {

// The receipt's XML has the sale's discount and surcharge shared out over
// its items, as a document of that layout must; its reprint shows each
// item with its own, as the sale had them and its paper receipt showed
// them, the sale's whole in the totals. A sale whose records hold other
// items keeps its document as it stands.
void ItensComoVendidos(TConnection& banco, TNFe& nota, const std::string& numero) {
  // Only live items of the receipt sale are read, in item order, because they are matched to the
  // XML's lines by position.
  TQuery q(&banco,
           "select ci.valor_desconto, ci.valor_acrescimo from cupom_item ci, cupom c where ci.cod_cupom = c.codigo "
           "and c.numero = :numero and c.offline = 2 and ci.cancelado = 0 order by ci.item");
  q.ParamByName("numero").SetString(numero);
  q.Open();
  std::vector<std::pair<Currency, Currency>> proprios;
  for (; !q.Eof(); q.Next())
    proprios.emplace_back(q.FieldByName("valor_desconto").AsCurrency(), q.FieldByName("valor_acrescimo").AsCurrency());
  // With a different count the positions no longer pair up, and values would land on the wrong
  // products.
  if (static_cast<int>(proprios.size()) != nota.Det.Count()) return;
  for (int i = 0; i < nota.Det.Count(); ++i) {
    TProd& prod = nota.Det.Items(i)->Prod;
    // Changes the loaded copy only, not the file. A 3.00 sale discount shared as 1.00 on each of
    // three lines goes back to 0.00 on each when the items had none of their own.
    prod.vDesc = proprios[i].first;
    prod.vOutro = proprios[i].second;
  }
}

}  // namespace

TReimpressao ReimprimeComprovante(const TCaixaDaVenda& caixa, const std::string& chave, double data,
                                  const std::string& numero) {
  caixa.ConfigurarNFCe();
  TVexoNFe& nfe = caixa.NFCe();
  const TAjustesVenda& ajustes = caixa.Ajustes();
  nfe.Configuracoes().Arquivos().PathNFe = ajustes.Parametros.PASTA_XML_COMPROVANTES;
  std::string arquivo = Trim(chave);
  // The key column may hold a full path, tried first as it stands; otherwise the file is looked up
  // by key and date.
  if (!FileExists(arquivo)) arquivo = ArquivoNFCeDaVenda(caixa, Trim(chave), data);
  if (!FileExists(arquivo)) return {false, arquivo};
  // Without the clear, index 0 below could be a document left from an earlier operation, and the
  // decimals would be chosen from its lines too.
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
  nfe.NotasFiscais()[0]->NFe.Ide.tpEmis = teOffLine;
  ItensComoVendidos(caixa.Banco(), nfe.NotasFiscais()[0]->NFe, Zerar(numero, 6));
  TVexoNFeDANFCEFR& danfe = caixa.DANFE();
  danfe.MostraPreview = false;
  danfe.SetFastFile(Application::Folder() + "Report/DANFeComprovante" + ajustes.TipoDanfe + ".fr3");
  ImprimeDANFE(caixa, danfe, "Reimpressao", "Reimpressão " + numero, numero);
  return {true, ""};
}

// A given number is padded and not looked up. With none, the newest row by date and time is taken,
// in the syntax of the till's database; no sales at all gives an empty string.
std::string NumeroDaVenda(const TCaixaDaVenda& caixa, const std::string& numcup) {
  if (!numcup.empty()) return Zerar(numcup, 6);
  TQuery q(&caixa.Banco(), caixa.Ajustes().Firebird ? "select first 1 numero from cupom order by data desc, hora desc"
                                                 : "select numero from cupom order by data desc, hora desc limit 1");
  q.Open();
  return q.IsEmpty() ? "" : Zerar(q.FieldByName("numero").AsString(), 6);
}

TReimpressao ReimprimeVenda(const TCaixaDaVenda& caixa, const std::string& numcup) {
  const std::string numero = NumeroDaVenda(caixa, numcup);
  TQuery venda(&caixa.Banco(), "select * from cupom where numero = :numero");
  venda.ParamByName("numero").SetString(numero);
  venda.Open();
  if (venda.IsEmpty()) return {};
  const int offline = static_cast<int>(venda.FieldByName("offline").AsInteger());
  const std::string chave = Trim(venda.FieldByName("CHAVE_NFCE").AsString());
  const TDateTime data = venda.FieldByName("data").AsDateTime();
  TVexoNFe& nfe = caixa.NFCe();
  TVexoNFeDANFCEFR& danfe = caixa.DANFE();
  if (offline == 0) {
    // An NFC-e without a protocol was not authorised, so it is refused just as a cancelled one is.
    if (Trim(venda.FieldByName("NFCE_CANCELADA").AsString()) == "S" ||
        Trim(venda.FieldByName("NFCE_PROTOCOLO").AsString()).empty())
      return {};
    caixa.ConfigurarNFCe();
    nfe.Configuracoes().Arquivos().PathNFe = caixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
    const std::string arquivo = ArquivoNFCeDaVenda(caixa, chave, data);
    if (!FileExists(arquivo)) {
      RegistraNoLog("Arquivo XML não encontrado\r" + arquivo);
      return {};
    }
    nfe.NotasFiscais().Clear();
    nfe.NotasFiscais().LoadFromFile(arquivo);
    danfe.MostraPreview = false;
    // Prints this reprint without its item lines. The DANFE object is shared by the till, so the
    // option is put back both on success and on failure; otherwise later documents would lose
    // their items.
    danfe.ImprimeItens = false;
    try {
      ImprimeDANFE(caixa, danfe, "Reimpressao", "Reimpressão " + numero, numero);
    } catch (...) {
      danfe.ImprimeItens = true;
      throw;
    }
    danfe.ImprimeItens = true;
    return {true, ""};
  }
  if (offline == 2) {
    // A cancelled receipt is not handed out again.
    if (venda.FieldByName("cancelado").AsInteger() != 0 || Trim(venda.FieldByName("NFCE_CANCELADA").AsString()) == "S")
      return {};
    return ReimprimeComprovante(caixa, chave, data, numero);
  }
  // Contingency documents are printed from the NFC-e manager.
  return {};
}

void SubirCupomWeb(const std::string& arquivo, bool cancelado, const std::string& codcli) {
  const std::string pasta = Application::Folder() + "snd/";
  ForceDirectories(pasta);
  // A sale file "x.xml" is copied as "x.xml", or as "x.xml.cancxml" when cancelled, so the two do
  // not overwrite each other. The companion adds ".xml_adc" to that name.
  const std::string copia = pasta + ExtractFileName(arquivo) + (cancelado ? ".cancxml" : "");
  std::error_code erro;
  // A copy left from an earlier attempt is replaced. The error code form reports failure without
  // throwing, so the message can name both paths; the companion is written only after a successful
  // copy.
  std::filesystem::copy_file(arquivo, copia, std::filesystem::copy_options::overwrite_existing, erro);
  if (erro) throw Exception("Não foi possível copiar " + arquivo + " para " + copia + ": " + erro.message());
  // The customer code is escaped so that characters such as & or < cannot break the XML.
  const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<CUPOMADC>\n  <codcli>" +
                          QString::fromStdString(codcli).toHtmlEscaped().toStdString() + "</codcli>\n</CUPOMADC>\n";
  WriteFileBytes(copia + ".xml_adc", xml);
}
