#include "sale/UFuncoes.h"

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "devices/VexoDevice.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/DateUtils.h"

namespace {

const std::string REGUA(48, '-');

std::string Valor(Currency v) { return FormatFloat("###,##0.00", v); }
std::string Quantidade(double v) { return FormatFloat("###,##0.000", v); }

// Points the printer at the till's receipt printer; false when nothing is
// to be printed.
bool Prepara(const TImpressoraCaixa& impressora) {
  InicializaVariaveis();
  Imp->SetPorta(impressora.Porta);
  Imp->SetConcomitante(true);
  Imp->SetSerial(impressora.Serial);
  Imp->SetPausaPorLinha(impressora.Pausa);
  return impressora.Tipo == NaoFiscal;
}

// The report's end; `aguarda`: the printer is waited for, else only one
// whose last line failed.
std::string FechaGerencial(const TImpressoraCaixa& impressora, bool aguarda) {
  if (!Prepara(impressora)) return "OK";
  for (int i = 0; i <= Imp->LinhasFinal(); ++i) Imp->Imprime(" ", {});
  Imp->Conclui();
  if (aguarda)
    Imp->Aguarda();
  else
    Imp->Confere();
  return "OK";
}

}  // namespace

void InicializaVariaveis() {
  if (!Imp) Imp = new TImpressao;
}

std::string ReciboDaVenda(const std::string& numero) { return "venda " + Zerar(numero, 6); }

std::string Imp_Abre_Cupom(TConnection& banco, const TImpressoraCaixa& impressora, TDateTime data,
                           const std::string& numero, const std::string& CPF, const std::string& Nome,
                           const std::string& Endereco, bool pbImprimirNoCabecalho) {
  if (!Prepara(impressora)) return "OK";
  Imp->Identifica(ReciboDaVenda(numero));
  TQuery q(&banco, "select FANTASIA, ENDERECO, CIDADE, CEP, TELEFONE from EMITENTE where COD_EMP = 1");
  q.Open();
  auto campo = [&](const char* nome) { return q.IsEmpty() ? std::string() : q.FieldByName(nome).AsString(); };
  const std::string fantasia = campo("FANTASIA"), endereco = campo("ENDERECO"), cidade = campo("CIDADE"),
                    cep = campo("CEP"), telefone = campo("TELEFONE");
  q.Close();
  Imp->Imprime(fantasia, {fNegrito, Centraliza});
  Imp->Imprime(endereco, {Centraliza});
  Imp->Imprime(cidade + " - CEP " + cep, {Centraliza});
  Imp->Imprime("Telefone: " + telefone, {Centraliza});
  Imp->Imprime(REGUA, {Centraliza});
  const std::string hora = FormatDateTime(FormatSettings.LongTimeFormat, Now()).substr(0, 5);
  Imp->Imprime("No. " + Zerar(numero, 6) + "  Emis: " + FormatDateTime(FormatSettings.ShortDateFormat, data) +
                   " " + hora + " Caixa: " + "000001",
               {Centraliza});
  Imp->Imprime(REGUA, {Centraliza});
  Imp->Imprime("P R O D U T O  QTDE   X   UNITARIO  =  VLR.TOTAL", {Centraliza});
  Imp->Imprime(REGUA, {Centraliza});
  return "OK";
}

std::string Imp_Vende_item(const TImpressoraCaixa& impressora, const std::string& Codigo, const std::string& produto,
                           const std::string& unidade, const std::string& aliquota, double quantidade,
                           Currency valor_unitario, Currency valor_desconto, Currency valor_acrescimo,
                           const std::string& tipo_desconto_acrescimo, Currency total) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime(Zerar(Codigo, 6) + " " + produto, {Esquerda});
  Imp->Imprime(CompletaStr(Quantidade(quantidade) + " " + unidade + "  X ", " ", 16) +
                   Valor(valor_unitario) + "    =    " + Valor(total),
               {Direita});
  return "OK";
}

std::string Imp_Cancela_Item(const TImpressoraCaixa& impressora, const std::string& Item) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime("Item " + Item + " cancelado.", {Esquerda});
  Imp->Confere();
  return "OK";
}

std::string Imp_Cancela_Cupom(const TImpressoraCaixa& impressora) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime("", {Centraliza});
  Imp->Imprime("***** VENDA CANCELADA *****", {Centraliza});
  for (int i = 0; i < 6; ++i) Imp->Imprime("", {});
  Imp->Conclui();
  Imp->Confere();
  return "OK";
}

std::string Imp_Inicia_Fechamento(const TImpressoraCaixa& impressora, Currency subtotal, Currency desconto,
                                  Currency acrescimo, Currency total) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime(REGUA, {Centraliza});
  Imp->Imprime("** Meios de  Pagamento **", {Centraliza});
  Imp->Imprime(CompletaStr("SUBTOTAL", ".", 35) + ": " + Valor(subtotal), {Esquerda});
  if (desconto > 0 || acrescimo <= 0)
    Imp->Imprime(CompletaStr("DESCONTO($)", ".", 35) + ": " + Valor(desconto), {Esquerda});
  if (acrescimo > 0)
    Imp->Imprime(CompletaStr("ACRESCIMO($)", ".", 35) + ": " + Valor(acrescimo), {Esquerda});
  Imp->Imprime(CompletaStr("TOTAL", ".", 35) + ": " + Valor(total), {Esquerda});
  return "OK";
}

std::string Imp_Forma_Pgto(const TImpressoraCaixa& impressora, const std::string& forma_pgto, Currency valor) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime(CompletaStr(forma_pgto, ".", 35) + ": " + Valor(valor), {Esquerda});
  return "OK";
}

std::string Imp_Termina_Fechamento(const TImpressoraCaixa& impressora, const std::string& Mensagem, Currency ValorPago,
                                   Currency Troco, bool assinatura) {
  if (!Prepara(impressora)) return "OK";
  Imp->SetLinhasFinal(impressora.LinhasFinal);
  Imp->Imprime("                     VL. PAGO:    " + Valor(ValorPago), {Esquerda});
  Imp->Imprime("                        TROCO:    " + Valor(Troco), {Esquerda});
  Imp->Imprime(Mensagem, {});
  if (assinatura) {
    Imp->Imprime("", {Centraliza});
    Imp->Imprime("", {Centraliza});
    Imp->Imprime("-----------------------", {Centraliza});
    Imp->Imprime("assinatura", {Centraliza});
  }
  Imp->Imprime("QuorSys", {t17cpi, Direita});
  for (int i = 0; i <= Imp->LinhasFinal(); ++i) Imp->Imprime("", {});
  return "OK";
}

std::string Imp_Fecha_Cupom(const TImpressoraCaixa& impressora) {
  if (!Prepara(impressora)) return "OK";
  Imp->Conclui();
  return "OK";
}

void Imp_Marca(const TImpressoraCaixa& impressora, const std::string& passo) {
  if (Imp && impressora.Tipo == NaoFiscal) Imp->Marca(passo);
}

std::string Imp_Abre_Gerencial(const TImpressoraCaixa& impressora, const std::string& Texto) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime(Texto, {Centraliza});
  return "OK";
}

std::string Imp_Usa_Gerencial(const TImpressoraCaixa& impressora, const std::string& Texto) {
  if (!Prepara(impressora)) return "OK";
  Imp->Imprime(Texto, {});
  return "OK";
}

std::string Imp_Fecha_Gerencial(const TImpressoraCaixa& impressora) { return FechaGerencial(impressora, true); }

std::string Imp_Fecha_Comprovante(const TImpressoraCaixa& impressora) { return FechaGerencial(impressora, false); }

std::string Imp_Fecha_Cupom_Resumido(const TImpressoraCaixa& impressora, const std::string&, const std::string&,
                                     Currency) {
  Prepara(impressora);
  return "OK";
}

void AcionaGavetaNaoFiscal(const TAjustesVenda& ajustes) {
  const std::string& modelo = ajustes.Parametros.IMPRESSORA_MODELO;
  const std::string pulso = modelo == "BEMATECH" ? std::string("\x1B\x76", 2)
                            : modelo == "DARUMA" ? std::string("\x1B\x70", 2)
                            : modelo == "EPSON"  ? std::string("\x1B\x70\x00\x0A\x64", 5)
                                                 : std::string();
  if (pulso.empty()) return;
  // After the receipt's lines handed over before it, never inside one, and
  // with no wait of the cashier's for them.
  InicializaVariaveis();
  Imp->EmOrdem([sPorta = ajustes.PortaGaveta, pulso, serial = ajustes.Impressora.Serial] {
    try {
      TVexoDevice porta;
      porta.SetPorta(sPorta);
      // The drawer hangs on the receipt printer: a serial port as it is set.
      porta.SetParamsString(serial);
      porta.Ativar();
      porta.EnviaString(pulso);
      porta.Desativar();
    } catch (const std::exception& e) {
      RegistraNoLog("Gaveta na porta " + sPorta + ": " + e.what());
    }
  });
}

std::string SystemDrive() { return "/"; }

double IsFloat(const std::string& s) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : 0;
}

std::string CompletaStr(const std::string& texto, const std::string& Caractere, int largura) {
  return PadRight(texto, largura, Utf8ToUtf32(Caractere.empty() ? " " : Caractere)[0]);
}
