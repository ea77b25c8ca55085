// The SAT's answer line and the decoders of authorised sales and
// cancellations over any answer: every "|" separates a field (the fields
// joined again give the line back), and a sale or cancellation the component
// reports done always had the code of an authorisation and came back with a
// valid access key; anything else raises (the sale takes any error as a
// failed fiscal document).
//
// The first byte picks the command (even: a sale, odd: a cancellation); the
// rest is the device's answer, given through the component's hook on a SAT
// initialised on the emulated library.
#include <algorithm>
#include <exception>
#include <string>

#include "fiscal/dfe/vuzAuxiliar.h"
#include "fuzz/Propriedade.h"
#include "sat/VexoSAT.h"

namespace {

const char* const CVenda =
    "<CFe><infCFe versaoDadosEnt=\"0.08\"><ide><CNPJ>16716114000172</CNPJ><signAC>x</signAC>"
    "<numeroCaixa>001</numeroCaixa></ide><emit><CNPJ>11222333000181</CNPJ></emit><dest/><det nItem=\"1\">"
    "<prod><cProd>1</cProd><xProd>ITEM</xProd><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom>"
    "<vUnCom>1.00</vUnCom><indRegra>A</indRegra></prod><imposto/></det><total/><pgto><MP><cMP>01</cMP>"
    "<vMP>1.00</vMP></MP></pgto></infCFe></CFe>";
const char* const CCancelamento =
    "<CFeCanc><infCFe chCanc=\"CFe35240511222333000181599000040190000421234567\"><dest/><total/></infCFe>"
    "</CFeCanc>";

TVexoSAT& SAT() {
  static TVexoSAT* sat = [] {
    auto* s = new TVexoSAT;
    s->SetModelo(satDinamico_stdcall);
    s->SetNomeDLL(QUORSYS_SAT_EMULADOR);
    s->OnGetcodigoDeAtivacao = [](AnsiString& Chave) { Chave = "12345678"; };
    s->Config.infCFe_versaoDadosEnt = 0.08;
    s->Config.SetEhUTF8(true);
    s->Inicializar();
    return s;
  }();
  return *sat;
}

std::string Juntos(const TStringList& Campos) {
  std::string linha;
  for (int i = 0; i < Campos.Count(); ++i) linha += (i ? "|" : "") + Campos[i];
  return linha;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  if (Tamanho < 2) return 0;
  const bool venda = Dados[0] % 2 == 0;
  const std::string resposta = fuzz::Texto(Dados + 1, Tamanho - 1);

  TVexoSATResposta r;
  r.SetRetornoStr(resposta);
  fuzz::Exigir(Juntos(r.RetornoLst) == resposta, "os campos juntos dão a linha", resposta, Juntos(r.RetornoLst));
  fuzz::Exigir(r.RetornoLst.Count() == static_cast<int>(std::count(resposta.begin(), resposta.end(), '|')) + 1,
               "cada | separa um campo", resposta, std::to_string(r.RetornoLst.Count()));

  TVexoSAT& sat = SAT();
  sat.OnEnviarDadosVenda = [&](const AnsiString&, AnsiString& Resposta) { Resposta = resposta; };
  sat.OnCancelarUltimaVenda = [&](const AnsiString&, AnsiString& Resposta) { Resposta = resposta; };
  try {
    if (venda) {
      sat.EnviarDadosVenda(CVenda);
      fuzz::Exigir(sat.Resposta.codigoDeRetorno == 6000, "uma venda feita tem o código de venda autorizada", "6000",
                   std::to_string(sat.Resposta.codigoDeRetorno));
      fuzz::Exigir(ValidarChave(sat.CFe.infCFe.ID), "uma venda feita tem chave válida", "", sat.CFe.infCFe.ID);
    } else {
      sat.CancelarUltimaVenda("CFe35240511222333000181599000040190000421234567", CCancelamento);
      fuzz::Exigir(sat.Resposta.codigoDeRetorno == 7000, "um cancelamento feito tem o código de cancelamento",
                   "7000", std::to_string(sat.Resposta.codigoDeRetorno));
      fuzz::Exigir(ValidarChave(sat.CFeCanc.infCFe.ID), "um cancelamento feito tem chave válida", "",
                   sat.CFeCanc.infCFe.ID);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
