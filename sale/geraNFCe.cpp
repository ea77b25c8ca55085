// The sale's document: the NFC-e (or the non-fiscal receipt's XML) and the
// SAT CF-e built from the sale's lines, and their issue: the NFC-e authorised by
// the tax authority or signed in contingency, the CF-e sent to the SAT, the
// receipt saved as an unsigned XML file (TDocumentoDaVenda, DocumentoDaVenda.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <map>
#include <vector>

#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/nfe/VexoNFe.h"
#include "fiscal/nfe/VexoNFeException.h"
#include "fiscal/nfe/danfe/VexoNFeDANFEFR.h"
#include "fiscal/nfe/model/vuzConversaoNFe.h"
#include "sale/ArquivosEnvio.h"
#include "sale/BloqueioEntrada.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/DocumentoDaVenda.h"
#include "sale/DocumentoVenda.h"
#include "sale/NFCePendente.h"
#include "sale/GradeVenda.h"
#include "sale/UFuncoes.h"
#include "sale/VendaGravada.h"
#include "sale/PassosDaVenda.h"
#include "sale/RegistrosVenda.h"
#include "sale/RecuperacaoVenda.h"
#include "sale/TelaDaVenda.h"
#include "sale/TotaisVenda.h"
#include "sat/VexoSAT.h"

namespace {

// A column of the shop's row (COD_EMP 1); empty when there is none.
std::string Emitente(TConnection& banco, const char* coluna) {
  TQuery q(&banco, "SELECT " + CheckIdentifier(coluna) + " FROM EMITENTE WHERE COD_EMP = :cod");
  q.ParamByName("cod").SetInteger(1);
  q.Open();
  return q.IsEmpty() ? std::string() : q.Fields(0).Value().AsString();
}

double Arred(double v, int casas) { return RoundABNT(v, casas); }

// An amount's share over `partes` items, rounded once to the sale's places:
// the quotient is not rounded to ten-thousandths first, where an ABNT half
// would be made.
Currency Cota(Currency valor, size_t partes, int casas) {
  return Currency(Arred(valor.ToDouble() / static_cast<double>(partes), casas));
}

// A failure of a document's build, in the application's log.
void LogGeracao(const std::string& documento, const std::string& mensagem, int passo) {
  try {
    LogPDV("Erro na geração da " + documento + "\rErro: " + mensagem);
    LogPDV(IntToStr(passo));
  } catch (const std::exception&) {
  }
}

// The key's code of a number: one step of the program's generator seeded
// with the number, so that a number always gives the same code.
int CodigoNumerico(int64_t numero) {
  uint32_t estado = static_cast<uint32_t>(numero);
  estado = estado * 134775813u + 1u;
  return static_cast<int>((static_cast<uint64_t>(estado) * 99999999ull) >> 32);
}

// The generator as it goes on (the CF-e's code is not tied to its number).
int CodigoAleatorio() {
  static uint32_t estado = static_cast<uint32_t>(std::time(nullptr));
  estado = estado * 134775813u + 1u;
  return static_cast<int>((static_cast<uint64_t>(estado) * 99999999ull) >> 32);
}

// The maker's own data (technical responsible, web site), from the
// settings file's [ResponsavelTecnico].
std::string Fabricante(const char* chave) { return ConfiguracaoLocal::Ler("ResponsavelTecnico", chave); }

// ---------------------------------------------------------------- the sale's lines

struct TLinhaDocumento {
  std::string Codigo, Produto, CST, Unidade;
  double Qtde = 0;
  Currency Preco, Desconto, Acrescimo;
};

// The live items of the sale, in order.
std::vector<TLinhaDocumento> LinhasAtivas(const TItensVenda& itens) {
  std::vector<TLinhaDocumento> linhas;
  for (const TItemVenda& i : itens.Linhas()) {
    if (!i.Ativo()) continue;
    TLinhaDocumento l;
    l.Codigo = IntToStr(i.Codigo);
    l.Produto = i.Produto;
    l.CST = i.CST;
    l.Unidade = i.Unidade;
    l.Qtde = i.Qtde;
    l.Preco = i.Preco;
    l.Desconto = i.Desconto;
    l.Acrescimo = i.Acrescimo;
    linhas.push_back(l);
  }
  return linhas;
}

// The product's row of ESTOQUE, with the approximate-tax rates of its NCM
// (none: 0).
struct TProdutoNota {
  std::string Codigo, Barra, NCM, CSOSN, CEST, CFOP, Unidade, CBenef;
  double AliqNacional = 0, FCP = 0, PRedBC = 0;
  bool AliqNula = true;
  int SemGTIN = 0;
  double IBPTNacional = 0, IBPTEstadual = 0, IBPTMunicipal = 0;
};

// The rows a query gives for a list of keys, bound as parameters, a few
// hundred keys per statement (the databases' limits on parameters).
template <class Linha>
void ConsultaPorChaves(TConnection& banco, const std::string& sql, const std::vector<std::string>& chaves, Linha linha) {
  constexpr size_t CPorConsulta = 500;
  for (size_t inicio = 0; inicio < chaves.size(); inicio += CPorConsulta) {
    const size_t fim = std::min(chaves.size(), inicio + CPorConsulta);
    std::string marcas;
    for (size_t i = inicio; i < fim; ++i) marcas += (i > inicio ? ", :k" : ":k") + std::to_string(i - inicio);
    TQuery q(&banco, sql + " (" + marcas + ")");
    for (size_t i = inicio; i < fim; ++i) q.ParamByName("k" + std::to_string(i - inicio)).SetString(chaves[i]);
    for (q.Open(); !q.Eof(); q.Next()) linha(q);
  }
}

// The keys once each, in their order.
std::vector<std::string> Distintos(const std::vector<std::string>& chaves) {
  std::vector<std::string> unicos;
  for (const std::string& c : chaves)
    if (std::find(unicos.begin(), unicos.end(), c) == unicos.end()) unicos.push_back(c);
  return unicos;
}

// The products of the lines, in their order: every product's row in one
// query, and the rates of their NCMs in another (keyed by the NCM's digits,
// which the product's column may hold with dots).
std::vector<TProdutoNota> LerProdutos(TConnection& banco, const std::vector<TLinhaDocumento>& linhas) {
  std::vector<std::string> codigos;
  for (const TLinhaDocumento& l : linhas) codigos.push_back(l.Codigo);
  std::map<std::string, TProdutoNota> porCodigo;
  ConsultaPorChaves(
      banco, "select CODIGO, NOME,COD_BARRA,NCM,CST,ALIQNACIONAL,CSOSN,CEST,CFOP,UNIDADE,FCP_PERCENT,C_BENEF, SEM_GTIN, "
      "PRED_BC from ESTOQUE where CODIGO in",
      Distintos(codigos), [&](TQuery& q) {
        TProdutoNota p;
        p.Codigo = IntToStr(StrToInt64Def(q.FieldByName("CODIGO").AsString(), 0));
        p.Barra = q.FieldByName("COD_BARRA").AsString();
        p.NCM = OnlyNumber(q.FieldByName("NCM").AsString());
        p.CSOSN = q.FieldByName("CSOSN").AsString();
        p.CEST = q.FieldByName("CEST").AsString();
        p.CFOP = q.FieldByName("CFOP").AsString();
        p.Unidade = q.FieldByName("UNIDADE").AsString();
        p.CBenef = q.FieldByName("C_BENEF").IsNull() ? "" : q.FieldByName("C_BENEF").AsString();
        p.AliqNula = q.FieldByName("ALIQNACIONAL").IsNull();
        p.AliqNacional = q.FieldByName("ALIQNACIONAL").AsFloat();
        p.FCP = q.FieldByName("FCP_PERCENT").AsFloat();
        p.PRedBC = q.FieldByName("PRED_BC").AsFloat();
        p.SemGTIN = static_cast<int>(q.FieldByName("SEM_GTIN").AsInteger());
        porCodigo.emplace(p.Codigo, p);
      });
  std::vector<TProdutoNota> produtos;
  std::vector<std::string> ncms;
  for (const std::string& codigo : codigos) {
    const auto achado = porCodigo.find(IntToStr(StrToInt64Def(codigo, 0)));
    if (achado == porCodigo.end()) throw Exception("Produto " + codigo + " não encontrado no estoque");
    produtos.push_back(achado->second);
    ncms.push_back(achado->second.NCM);
  }
  std::map<std::string, std::array<double, 3>> aliquotas;
  ConsultaPorChaves(banco, "select ncm, ALIQNAC, ALIQESTADUAL, ALIQMUNICIPAL from IBPT_ALIQUOTAS where ncm in",
                    Distintos(ncms), [&](TQuery& q) {
                      aliquotas.emplace(q.FieldByName("ncm").AsString(),
                                        std::array<double, 3>{q.FieldByName("ALIQNAC").AsFloat(),
                                                              q.FieldByName("ALIQESTADUAL").AsFloat(),
                                                              q.FieldByName("ALIQMUNICIPAL").AsFloat()});
                    });
  for (TProdutoNota& p : produtos) {
    const auto a = aliquotas.find(p.NCM);
    if (a == aliquotas.end()) continue;
    p.IBPTNacional = a->second[0];
    p.IBPTEstadual = a->second[1];
    p.IBPTMunicipal = a->second[2];
  }
  return produtos;
}

// The shop's PIS and COFINS (its first row), read once per document.
struct TPisCofins {
  int CSTPis = 0, CSTCofins = 0;
  double Pis = 0, Cofins = 0;
};
TPisCofins LerPisCofins(TConnection& banco) {
  TQuery q(&banco, "select CSTPIS, CSTCOFINS, PIS, COFINS from EMITENTE");
  q.Open();
  TPisCofins t;
  if (q.IsEmpty()) return t;
  t.CSTPis = static_cast<int>(q.FieldByName("CSTPIS").AsInteger());
  t.CSTCofins = static_cast<int>(q.FieldByName("CSTCOFINS").AsInteger());
  t.Pis = q.FieldByName("PIS").AsFloat();
  t.Cofins = q.FieldByName("COFINS").AsFloat();
  return t;
}

// The approximate taxes of an item.
void SomaTributos(TTributosAproximados& t, const TProdutoNota& p, double vProd) {
  t.Federal += p.IBPTNacional * vProd / 100;
  t.Estadual += p.IBPTEstadual * vProd / 100;
  t.Municipal += p.IBPTMunicipal * vProd / 100;
}

// PIS and COFINS of an item, one rule for both: the CST of the till's
// setting (1 to 9, from the first CST of the tax), the item's amount as the
// base, the rate and its value; the value rounded, to be summed.
template <class TContribuicao, class TCst>
double Contribuicao(TContribuicao& c, Currency TContribuicao::*pAliquota, Currency TContribuicao::*vValor,
                    TCst primeiro, int cst, double aliquota, Currency base, double valorProd) {
  if (cst >= 1 && cst <= 9) c.CST = static_cast<TCst>(primeiro + cst - 1);
  c.vBC = base;
  c.*pAliquota = Currency(aliquota);
  c.*vValor = Currency(RoundABNT(aliquota * valorProd / 100, 2));
  c.qBCProd = c.vAliqProd = Currency();
  return RoundABNT((c.*vValor).ToDouble(), 2);
}

// The shares of the sale's discount and surcharge over the active items:
// each item takes the rounded share (or its own discount once an item of
// the sale had one, its own surcharge when it has one), the first item the
// remainder, and a negative value is carried on to the next item. False
// (with the step) when a negative value is left on the last item.
bool Rateia(const std::vector<TLinhaDocumento>& linhas, Currency desconto, Currency acrescimo, int casas,
            const std::vector<Currency>& vProd, std::vector<Currency>& vDesc, std::vector<Currency>& vOutro,
            int& passo) {
  const size_t q = linhas.size();
  vDesc.assign(q, Currency());
  vOutro.assign(q, Currency());
  const Currency cotaDesc = q ? Cota(desconto, q, casas) : Currency();
  const Currency cotaOutro = q ? Cota(acrescimo, q, casas) : Currency();
  const Currency centavo = Currency::FromRaw(Currency::Scale / 100);
  bool descontoNoItem = false;
  Currency somaDesc, somaOutro;
  for (size_t i = 0; i < q; ++i) {
    if (linhas[i].Desconto > 0) descontoNoItem = true;
    vDesc[i] = descontoNoItem ? linhas[i].Desconto : vProd[i] >= cotaDesc ? cotaDesc : vProd[i] - centavo;
    vOutro[i] = linhas[i].Acrescimo > 0 ? linhas[i].Acrescimo : cotaOutro;
    somaDesc += Arredonda(vDesc[i], casas);
    somaOutro += Arredonda(vOutro[i], casas);
  }
  passo = 75;
  if (q == 0) return false;
  vDesc[0] += desconto - somaDesc;
  for (size_t k = 1; k < q && vDesc[k - 1] < 0; ++k)
    if (vDesc[k - 1] + vDesc[k] <= vProd[k]) {
      vDesc[k] += vDesc[k - 1];
      vDesc[k - 1] = Currency();
    }
  if (vDesc[q - 1] < 0) return false;
  passo = 76;
  vOutro[0] += acrescimo - somaOutro;
  for (size_t k = 1; k < q && vOutro[k - 1] < 0; ++k) {
    vOutro[k] += vOutro[k - 1];
    vOutro[k - 1] = Currency();
  }
  return vOutro[q - 1] >= 0;
}

// The document's items: the sale's active lines, their products, and each
// one's gross value and shares of the sale's discount and surcharge.
struct TItensDoDocumento {
  std::vector<TLinhaDocumento> Linhas;
  std::vector<TProdutoNota> Produtos;
  std::vector<Currency> vProd, vDesc, vOutro;
};
TItensDoDocumento ItensDoDocumento(TConnection& banco, const TVendaDocumento& venda, int casas, int& passo) {
  TItensDoDocumento itens;
  // The receipt printer's decimals are set when the document is printed
  // (CasasDecimaisDoRecibo), from the document it prints.
  itens.Linhas = LinhasAtivas(venda.Itens);
  itens.Produtos = LerProdutos(banco, itens.Linhas);
  for (const TLinhaDocumento& l : itens.Linhas) itens.vProd.push_back(ValorBrutoItem(l.Preco, l.Qtde, casas));
  if (!Rateia(itens.Linhas, venda.Desconto, venda.Acrescimo, casas, itens.vProd, itens.vDesc, itens.vOutro, passo))
    throw Exception("Desconto ou acréscimo maior que os itens da venda");
  return itens;
}

// The kind the fiscal documents give a payment name: of the kinds whose
// lists hold it (exact names), the last in the table's fiscal order; none
// when no list does.
std::optional<TTipoPagamento> TipoFiscal(const std::array<TStringList, TIPOS_PAGAMENTO>& formas,
                                         const std::string& forma) {
  std::optional<TTipoPagamento> tipo;
  for (const TTipoPagamento t : TiposNaOrdem(&TDadosTipoPagamento::OrdemFiscal))
    for (const std::string& nome : formas[t])
      if (nome == forma) tipo = t;
  return tipo;
}

// The additional text both documents end with.
std::string TextoAdicional(const TTributosAproximados& t, int casas) {
  return "Tributos Aproximados\r\nFederal R$: " + FormatFloat("#,##0.00", Arred(t.Federal, casas)) +
         " - Estadual R$: " + FormatFloat("#,##0.00", Arred(t.Estadual, casas)) +
         " - Municipal R$: " + FormatFloat("#,##0.00", Arred(t.Municipal, casas)) + "\r\n\r\n";
}
// The text both documents end with: the vehicle of a sale whose plate the
// cashier gave, the till's footer, the order module's order, the maker's site.
std::string RodapeDocumento(const TCaixaDaVenda& caixa, const TAjustesVenda& ajustes, const TVendaDocumento& venda) {
  const TClienteVenda& cliente = venda.Cliente;
  std::string texto;
  if (venda.Placa)
    texto += "Placa do Veiculo: " + cliente.Placa + "\r\nKm Atual: " + cliente.Km +
             "\r\nMotorista Atual: " + cliente.Motorista + "\r\n\r\n";
  texto += ajustes.Parametros.TEXTO_RODAPE + "\r\n";
  if (ajustes.ModuloExterno) texto += "Número do Pedido: " + IntToStr(caixa.NumeroPedidoModulo());
  texto += "\r\n" + Fabricante("Site");
  return texto;
}

const char* const CSTs[] = {"000", "010", "020", "030", "040", "050", "060", "070", "080", "090"};
const TvuzCSTIcms CSTIcms[] = {cst00, cst10, cst20, cst30, cst40, cst50, cst60, cst70, cst80, cst90};
const char* const CSOSNs[] = {"101", "102", "103", "201", "202", "203", "300", "400", "500", "900"};
const TvuzCSOSNIcms CSOSNIcms[] = {csosn101, csosn102, csosn103, csosn201, csosn202,
                                   csosn203, csosn300, csosn400, csosn500, csosn900};

TvuzCSOSNIcms CSOSN(const std::string& texto) {
  for (size_t i = 0; i < std::size(CSOSNs); ++i)
    if (texto == CSOSNs[i]) return CSOSNIcms[i];
  return csosn102;
}

bool SemICMSNoTotal(TvuzCSOSNIcms c) {
  return c == csosn102 || c == csosn201 || c == csosn202 || c == csosn203 || c == csosn300 || c == csosn400 ||
         c == csosn500;
}

// Each NFC-e goes alone, in a lot of its own, answered in the same call.
constexpr const char* kLote = "1";

}  // namespace

void AvisaRecusaDaSefaz(const TAjustesVenda& ajustes, TTelaDaVenda& tela, const std::string& erro) {
  const std::string falha = DescricaoFalhaHTTP(erro);
  if (falha.empty() || ajustes.ModuloExterno) return;
  tela.AvisaSefazOffline("A SEFAZ recusou a consulta do status do serviço (" + falha +
                         ").\rAs vendas seguem em contingência.");
}

bool ValidaGTIN(const std::string& code) {
  for (char c : code)
    if (c < '0' || c > '9') return false;
  const size_t n = code.size();
  if (n != 8 && n != 12 && n != 13 && n != 14) return false;
  int soma = 0;
  for (size_t i = 1; i < n; ++i) {
    const int digito = code[i - 1] - '0';
    const bool impar = i % 2 == 1;
    soma += digito * (n == 13 ? (impar ? 1 : 3) : (impar ? 3 : 1));
  }
  return (10 - soma % 10) % 10 == code[n - 1] - '0';
}

// ============================================================ NFC-e built from the sale

std::optional<TTributosAproximados> GerarNFCe(const TCaixaDaVenda& caixa, const TVendaDocumento& venda,
                                              const std::string& numero, std::string* falha) {
  int passo = 0;
  try {
    TTributosAproximados tributos;
    TVexoNFe& componente = caixa.NFCe();
    TConnection& banco = caixa.Banco();
    const TAjustesVenda& ajustes = caixa.Ajustes();
    const int casas = ajustes.CasasDecimais;
    const TEmitenteCaixa& emitente = ajustes.Emitente;
    NotaFiscal& nota = *componente.NotasFiscais().Add();
    TNFe& nfe = nota.NFe;
    const std::string uf = Emitente(banco, "UF");
    const int64_t nNF = StrToInt64(numero);

    TIde& ide = nfe.Ide;
    ide.cNF = CodigoNumerico(nNF);
    ide.natOp = "VENDA AO CONSUMIDOR FINAL";
    ide.indPag = ipVista;
    ide.modelo = 65;
    ide.serie = ajustes.Parametros.NFCE_SERIE;
    ide.nNF = static_cast<int>(nNF);
    ide.dEmi = Now();
    ide.dSaiEnt = ide.dEmi;
    ide.hSaiEnt = ide.dEmi;
    ide.tpNF = tnSaida;
    ide.tpEmis = teNormal;
    ide.tpAmb = componente.Configuracoes().WebServices().Ambiente;
    ide.cUF = UFtoCUF(uf);
    ide.cMunFG = static_cast<int>(StrToInt64(Emitente(banco, "COD_MUNICIPIO_IBGE")));
    ide.finNFe = fnNormal;
    ide.tpImp = tiNFCe;
    ide.indFinal = cfConsumidorFinal;
    ide.indPres = venda.Delivery ? pcEntregaDomicilio : pcPresencial;
    nfe.Transp.modFrete = venda.Delivery ? mfContaDestinatario : mfSemFrete;
    componente.Configuracoes().Geral().SetVersaoDF(ve400);
    passo = 1;

    TEmit& emt = nfe.Emit;
    emt.CNPJCPF = emitente.CNPJ;
    emt.IE = emitente.IE;
    emt.xNome = emitente.Nome;
    emt.xFant = emitente.Fantasia;
    emt.IM = somenteNumero(emitente.IM);
    emt.CNAE = somenteNumero(emitente.CNAE);
    emt.IEST.clear();
    passo = 2;
    emt.EnderEmit.fone = somenteNumero(emitente.Telefone);
    emt.EnderEmit.CEP = static_cast<int>(StrToInt64(somenteNumero(emitente.CEP)));
    emt.EnderEmit.xLgr = Emitente(banco, "ENDERECO");
    emt.EnderEmit.nro = Emitente(banco, "ENDERECO_NUMERO");
    emt.EnderEmit.xCpl = Emitente(banco, "COMPLEMENTO");
    emt.EnderEmit.xBairro = Emitente(banco, "BAIRRO");
    emt.EnderEmit.cMun = static_cast<int>(StrToInt64(Emitente(banco, "COD_MUNICIPIO_IBGE")));
    emt.EnderEmit.xMun = Emitente(banco, "CIDADE");
    emt.EnderEmit.UF = uf;
    emt.EnderEmit.cPais = 1058;
    emt.EnderEmit.xPais = "BRASIL";

    nfe.infRespTec.CNPJ = OnlyNumber(Fabricante("CNPJ"));
    nfe.infRespTec.xContato = Fabricante("Contato");
    nfe.infRespTec.email = Fabricante("Email");
    nfe.infRespTec.fone = OnlyNumber(Fabricante("Fone"));
    passo = 3;

    const int crt = IsInteger(Emitente(banco, "CRT"));
    emt.CRT = crt == 1 ? crtSimplesNacional : crt == 2 ? crtSimplesExcessoReceita : crtRegimeNormal;
    passo = 4;

    TDest& dest = nfe.Dest;
    const TClienteVenda& cli = venda.Cliente;
    dest.CNPJCPF = OnlyNumber(cli.CPF);
    dest.ISUF.clear();
    dest.xNome = cli.Nome;
    dest.indIEDest = inNaoContribuinte;
    dest.EnderDest = TenderDest();
    // The address is optional on an NFC-e: a customer registered without a
    // street, number, district or city code goes without one rather than
    // with one the authority's schema refuses.
    const bool enderecoCompleto = !Trim(cli.Endereco).empty() && !Trim(cli.EndNum).empty() &&
                                  !Trim(cli.Bairro).empty() && IsInteger(cli.CodigoMunicipio) > 0;
    if (enderecoCompleto) {
      dest.EnderDest.CEP = cli.CEP.empty() ? 0 : static_cast<int>(StrToInt64(OnlyNumber(cli.CEP)));
      dest.EnderDest.xLgr = cli.Endereco;
      dest.EnderDest.nro = cli.EndNum;
      dest.EnderDest.xCpl = cli.Complemento;
      dest.EnderDest.xBairro = cli.Bairro;
      dest.EnderDest.cMun = IsInteger(cli.CodigoMunicipio);
      dest.EnderDest.xMun = cli.Cidade;
    }
    dest.EnderDest.UF = uf;
    dest.EnderDest.cPais = 1058;
    dest.EnderDest.xPais = "BRASIL";
    passo = 5;

    const auto& [linhas, produtos, vProd, vDesc, vOutro] = ItensDoDocumento(banco, venda, casas, passo);
    const size_t q = linhas.size();
    // The delivery fee over the active items, the rest of its rounding on
    // the first, so that the items' shares make the whole fee.
    std::vector<Currency> vFrete(q);
    if (venda.Delivery && q > 0) {
      Currency soma;
      for (size_t i = 0; i < q; ++i) soma += vFrete[i] = Cota(venda.Frete, q, casas);
      vFrete[0] += venda.Frete - soma;
    }

    TICMSTot& tot = nfe.Total.ICMSTot;
    Currency somaProd;
    double somaBC = 0, somaICMS = 0, somaDeson = 0, somaFCP = 0, somaPIS = 0, somaCOFINS = 0,
           totalTributos = 0;
    const bool regimeNormal = crt >= 3;
    const TPisCofins pisCofins = regimeNormal ? LerPisCofins(banco) : TPisCofins{};
    for (size_t i = 0; i < q; ++i) {
      passo = 6;
      const TLinhaDocumento& l = linhas[i];
      const TProdutoNota& p = produtos[i];
      TDetCollectionItem& det = *nfe.Det.New();
      TProd& prod = det.Prod;
      prod.nItem = static_cast<int>(i + 1);
      prod.cProd = p.Codigo;
      prod.uCom = p.Unidade;
      prod.uTrib = "1";
      prod.xProd = l.Produto;
      prod.NCM = p.NCM;
      prod.EXTIPI.clear();
      prod.setCFOP(p.CFOP);
      prod.CEST = p.CEST;
      prod.cEAN = prod.cEANTrib = p.SemGTIN != 1 && ValidaGTIN(p.Barra) ? p.Barra : "SEM GTIN";
      prod.qCom = prod.qTrib = Currency(RoundABNT(l.Qtde, 3));
      prod.vUnCom = prod.vUnTrib = Arred(l.Preco.ToDouble(), casas);
      prod.vProd = vProd[i];
      prod.vDesc = vDesc[i];
      prod.vOutro = vOutro[i];
      prod.vSeg = Currency();
      prod.vFrete = vFrete[i];
      prod.cBenef = p.CBenef;

      // The taxes are rates of the amounts, worked out as doubles.
      const double valorProd = vProd[i].ToDouble();
      SomaTributos(tributos, p, valorProd);
      somaProd += vProd[i];

      if (p.AliqNula) throw Exception("Produto " + p.Codigo + " sem alíquota nacional (ALIQNACIONAL)");
      det.Imposto.vTotTrib = Currency(Arred(valorProd * p.AliqNacional / 100, casas));
      totalTributos = Arred(totalTributos + det.Imposto.vTotTrib.ToDouble(), casas);

      TICMS& icms = det.Imposto.ICMS;
      double vBC = (vProd[i] - vDesc[i] + vOutro[i] + vFrete[i]).ToDouble();
      icms.orig = oeNacional;
      icms.pRedBC = Currency(p.PRedBC);
      icms.modBC = dbiValorOperacao;
      icms.modBCST = dbisMargemValorAgregado;
      icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = Currency();
      if (regimeNormal) {
        for (size_t c = 0; c < std::size(CSTs); ++c)
          if (l.CST == CSTs[c]) icms.CST = CSTIcms[c];
        if (p.PRedBC > 0) vBC = RoundABNT(vBC * (1 - p.PRedBC / 100), 2);
        icms.vBC = Currency(vBC);
        icms.pICMS = Currency(p.AliqNacional);
        icms.vICMS = Currency(RoundABNT(vBC * p.AliqNacional / 100, 2));
        if (icms.CST != cst40 && icms.CST != cst41 && icms.CST != cst60) {
          somaBC += icms.vBC.ToDouble();
          somaICMS += icms.vICMS.ToDouble();
        }
        const TvuzCSTIcms c = icms.CST;
        if (c == cst20 || c == cst30 || c == cst40 || c == cst41 || c == cst50 || c == cst70 || c == cst90) {
          icms.vICMSDeson = icms.vICMS;
          icms.motDesICMS = mdiOutros;
          somaDeson += icms.vICMSDeson.ToDouble();
        }
        somaPIS += Contribuicao(det.Imposto.PIS, &TPIS::pPIS, &TPIS::vPIS, pis01, pisCofins.CSTPis, pisCofins.Pis,
                                prod.vProd, valorProd);
        somaCOFINS += Contribuicao(det.Imposto.COFINS, &TCOFINS::pCOFINS, &TCOFINS::vCOFINS, cof01,
                                   pisCofins.CSTCofins, pisCofins.Cofins, prod.vProd, valorProd);
        if (p.FCP > 0) {
          icms.pFCP = Currency(p.FCP);
          icms.vBCFCP = prod.vProd;
          icms.vFCP = Currency(RoundABNT(p.FCP * valorProd / 100, 2));
          somaFCP += icms.vFCP.ToDouble();
        }
      } else {
        icms.CSOSN = CSOSN(p.CSOSN);
        icms.pCredSN = icms.vCredICMSSN = Currency();
        if (p.PRedBC > 0) vBC = vBC * (1 - p.PRedBC / 100);
        icms.vBC = Currency(vBC);
        icms.pICMS = Currency(p.AliqNacional);
        icms.vICMS = Currency(vBC * p.AliqNacional / 100);
        if (!SemICMSNoTotal(icms.CSOSN)) {
          somaBC += icms.vBC.ToDouble();
          somaICMS += icms.vICMS.ToDouble();
        }
      }
      passo = 7;
    }

    passo = 8;
    tot.vBC = Currency(somaBC);
    tot.vICMS = Currency(somaICMS);
    tot.vICMSDeson = Currency(somaDeson);
    tot.vFCP = Currency(somaFCP);
    tot.vBCST = tot.vST = tot.vSeg = tot.vII = tot.vIPI = Currency();
    tot.vProd = somaProd;
    tot.vFrete = venda.Delivery ? venda.Frete : Currency();
    tot.vDesc = venda.Desconto;
    tot.vOutro = venda.Acrescimo;
    tot.vPIS = Currency(somaPIS);
    tot.vCOFINS = Currency(somaCOFINS);
    tot.vNF = Arredonda(tot.vProd - tot.vDesc + tot.vOutro + tot.vFrete, casas);
    tot.vTotTrib = Currency(Arred(totalTributos, casas));
    TISSQNtot& iss = nfe.Total.ISSQNtot;
    iss.vServ = iss.vBC = iss.vISS = iss.vPIS = iss.vCOFINS = Currency();

    passo = 9;
    if (ide.indPres == pcEntregaDomicilio || nfe.Transp.modFrete != mfSemFrete) {
      nfe.Entrega.CNPJCPF = dest.CNPJCPF;
      nfe.Entrega.xLgr = dest.EnderDest.xLgr;
      nfe.Entrega.nro = dest.EnderDest.nro;
      nfe.Entrega.xCpl = dest.EnderDest.xCpl;
      nfe.Entrega.xBairro = dest.EnderDest.xBairro;
      nfe.Entrega.cMun = dest.EnderDest.cMun;
      nfe.Entrega.xMun = dest.EnderDest.xMun;
      nfe.Entrega.UF = dest.EnderDest.UF;
      nfe.Transp.Transporta.CNPJCPF = emt.CNPJCPF;
      nfe.Transp.Transporta.xNome = emt.xNome;
      nfe.Transp.Transporta.IE = emt.IE;
      nfe.Transp.Transporta.xEnder = emt.EnderEmit.xLgr;
      nfe.Transp.Transporta.xMun = emt.EnderEmit.xMun;
      nfe.Transp.Transporta.UF = emt.EnderEmit.UF;
    }

    passo = 11;
    for (const TFormaVenda& forma : venda.Formas) {
      passo = 12;
      TpagCollectionItem& pag = *nfe.pag.Add();
      pag.tpIntegra = tiPagNaoIntegrado;
      const std::optional<TTipoPagamento> tipo = TipoFiscal(ajustes.Formas, forma.Forma);
      bool ok = false;
      pag.tPag = tipo ? StrToFormaPagamento(ok, DadosDoTipo(*tipo).TPag) : fpDinheiro;
      passo = 13;
      if (tipo == tpOutros) pag.xPag = forma.Forma;
      pag.vPag = Currency(forma.Valor);
      passo = 14;
      nfe.pag.vTroco = Currency(venda.Troco);
      passo = 15;
    }

    passo = 16;
    // The approximate-tax line stays only for a shop of Rio de Janeiro in
    // the normal regime, followed by its consumer-protection text.
    nfe.InfAdic.infCpl = TextoAdicional(tributos, casas);
    if (uf == "RJ" && emt.CRT == crtRegimeNormal)
      nfe.InfAdic.infCpl +=
          "PROCON RJ: TEL 151 (Av. Rio Branco 25, 5o Andar, Centro). ALERJ: TEL 0800-0220008 (Rua 1o de Marco s/n, "
          "Praca XV).";
    else
      nfe.InfAdic.infCpl.clear();
    nfe.InfAdic.infAdFisco.clear();
    nfe.InfAdic.infCpl += RodapeDocumento(caixa, ajustes, venda);
    passo = 17;
    return tributos;
  } catch (const std::exception& e) {
    BlockInput(true);
    LogGeracao("NFCE", e.what(), passo);
    if (falha) *falha = e.what();
    return std::nullopt;
  }
}

TVendaDocumento TDocumentoDaVenda::VendaDocumento(std::vector<TFormaVenda> formas, const TClienteVenda& cliente) const {
  return {FVenda.Itens,        FVenda.rTotal_Desconto, FVenda.rTotal_Acrescimo,
          FVenda.Delivery,     FVenda.TaxaEntrega,     std::move(formas),
          FVenda.Pagamento.Troco, cliente,             FVenda.PlacaNoDocumento};
}

bool TDocumentoDaVenda::GerarNFCe(const std::string& numero, bool comprovante) {
  ErroGeracao.clear();
  std::vector<TFormaVenda> formas;
  try {
    formas = FormasTemp(FCaixa.Banco());
  } catch (const std::exception& e) {
    BlockInput(true);
    LogGeracao("NFCE", e.what(), 10);
    ErroGeracao = e.what();
    return false;
  }
  // A receipt goes to no authority: it names the sale's customer.
  const TClienteVenda cliente = comprovante ? FVenda.Cliente : FVenda.Cliente.Destinatario();
  const std::optional<TTributosAproximados> tributos =
      ::GerarNFCe(FCaixa, VendaDocumento(std::move(formas), cliente), numero, &ErroGeracao);
  if (tributos) FVenda.Documento.Tributos = *tributos;
  return tributos.has_value();
}

// ============================================================ CF-e built from the sale

namespace {

// The CF-e of the sale in the SAT component, its approximate taxes; raises at
// the step it reached.
TTributosAproximados PreencheCFe(const TCaixaDaVenda& caixa, const TVendaDocumento& venda, const std::string& numero,
                                 int& passo) {
  TTributosAproximados tributos;
  TVexoSAT& sat = caixa.SAT();
  TConnection& banco = caixa.Banco();
  const TAjustesVenda& ajustes = caixa.Ajustes();
  const int casas = ajustes.CasasDecimais;
  const TEmitenteCaixa& emitente = ajustes.Emitente;
  sat.InicializaCFe();
  TCFe& cfe = sat.CFe;
  const std::string uf = Emitente(banco, "UF");
  cfe.ide.cNF = CodigoAleatorio();
  cfe.ide.nCFe = static_cast<int>(StrToInt64(numero));
  cfe.ide.SetdEmi(Now());
  cfe.ide.SethEmi(Now());
  cfe.ide.cUF = UFtoCUF(uf);
  cfe.Emit.CNPJ = emitente.CNPJ;
  cfe.Emit.IE = emitente.IE;
  cfe.Emit.xNome = emitente.Nome;
  cfe.Emit.xFant = emitente.Fantasia;
  passo = 1;
  cfe.Emit.IM = somenteNumero(emitente.IM);
  passo = 2;
  cfe.Emit.EnderEmit.CEP = static_cast<int>(StrToInt64(somenteNumero(emitente.CEP)));
  cfe.Emit.EnderEmit.xLgr = Emitente(banco, "ENDERECO");
  cfe.Emit.EnderEmit.nro = Emitente(banco, "ENDERECO_NUMERO");
  cfe.Emit.EnderEmit.xCpl = Emitente(banco, "COMPLEMENTO");
  cfe.Emit.EnderEmit.xBairro = Emitente(banco, "BAIRRO");
  cfe.Emit.EnderEmit.xMun = Emitente(banco, "CIDADE");
  passo = 3;
  cfe.Emit.cRegTrib = IsInteger(Emitente(banco, "CRT")) == 1 ? RTSimplesNacional : RTRegimeNormal;
  passo = 4;
  cfe.Dest.CNPJCPF = OnlyNumber(venda.Cliente.CPF);
  cfe.Dest.xNome = venda.Cliente.Nome;
  passo = 5;

  const auto& [linhas, produtos, vProd, vDesc, vOutro] = ItensDoDocumento(banco, venda, casas, passo);
  const size_t q = linhas.size();
  Currency somaProd;
  for (size_t i = 0; i < q; ++i) {
    passo = 6;
    const TLinhaDocumento& l = linhas[i];
    const TProdutoNota& p = produtos[i];
    vuzCFe::TDetCollectionItem& det = *cfe.Det.New();
    det.nItem = static_cast<int>(i + 1);
    vuzCFe::TProd& prod = det.Prod;
    prod.cProd = p.Codigo;
    prod.uCom = p.Unidade;
    prod.cEAN = p.SemGTIN != 1 && ValidaGTIN(p.Barra) ? p.Barra : "SEM GTIN";
    prod.xProd = l.Produto;
    prod.NCM = p.NCM;
    prod.CFOP = p.CFOP;
    prod.CEST = p.CEST;
    prod.qCom = Currency(RoundABNT(l.Qtde, 3));
    prod.vUnCom = Arred(l.Preco.ToDouble(), casas);
    prod.vProd = vProd[i];
    prod.vDesc = vDesc[i];
    prod.vOutro = vOutro[i];
    SomaTributos(tributos, p, vProd[i].ToDouble());
    somaProd += vProd[i];
    det.Imposto.vItem12741 = vProd[i] * 0.12;
    det.Imposto.ICMS.orig = oeNacional;
    det.Imposto.ICMS.CSOSN = CSOSN(p.CSOSN);
    det.Imposto.ICMS.pICMS = Currency(p.AliqNacional);
    det.Imposto.PIS.CST = pis49;
    det.Imposto.PIS.vBC = prod.vProd;
    det.Imposto.PIS.pPIS = Currency(0.0065);
    det.Imposto.COFINS.CST = cof49;
    det.Imposto.COFINS.vBC = prod.vProd;
    det.Imposto.COFINS.pCOFINS = Currency(0.0065);
    passo = 7;
  }
  passo = 8;
  cfe.Total.ICMSTot.vICMS = Currency();
  cfe.Total.ICMSTot.vProd = somaProd;
  cfe.Total.ICMSTot.vDesc = venda.Desconto;
  cfe.Total.ICMSTot.vPIS = cfe.Total.ICMSTot.vCOFINS = Currency();
  cfe.Total.ICMSTot.vOutro = venda.Acrescimo;
  cfe.Total.ISSQNtot.vBC = cfe.Total.ISSQNtot.vISS = cfe.Total.ISSQNtot.vPIS = cfe.Total.ISSQNtot.vCOFINS =
      Currency();

  passo = 10;
  for (const TFormaVenda& forma : venda.Formas) {
    passo = 11;
    vuzCFe::TMPCollectionItem& mp = *cfe.Pagto.New();
    const std::optional<TTipoPagamento> tipo = TipoFiscal(ajustes.Formas, forma.Forma);
    bool ok = false;
    mp.cMP = tipo ? StrToCodigoMP(ok, DadosDoTipo(*tipo).TPag) : mpDinheiro;
    mp.vMP = Currency(forma.Valor);
    passo = 15;
  }

  passo = 16;
  cfe.InfAdic.infCpl = TextoAdicional(tributos, casas);
  if (uf == "RJ")
    cfe.InfAdic.infCpl += "...";
  else
    cfe.InfAdic.infCpl.clear();
  cfe.InfAdic.infCpl += RodapeDocumento(caixa, ajustes, venda);
  return tributos;
}

}  // namespace

std::optional<TTributosAproximados> GerarCFe(const TCaixaDaVenda& caixa, const TVendaDocumento& venda,
                                             const std::string& numero) {
  int passo = 0;
  try {
    return PreencheCFe(caixa, venda, numero, passo);
  } catch (const std::exception& e) {
    LogGeracao("CFE", e.what(), passo);
    return std::nullopt;
  }
}

bool TDocumentoDaVenda::GerarCFE(const std::string& numero) {
  ErroGeracao.clear();
  int passo = 0;
  TVexoSAT& sat = FCaixa.SAT();
  bool anotada = false;  // the sale's session is noted: the SAT may have it
  try {
    // The payments first (a failure to read them is the payments' step).
    passo = 10;
    std::vector<TFormaVenda> formas = FormasTemp(FCaixa.Banco());
    passo = 0;
    const TClienteVenda destinatario = FVenda.Cliente.Destinatario();
    FVenda.Documento.Tributos = PreencheCFe(FCaixa, VendaDocumento(std::move(formas), destinatario), numero, passo);
    TCFe& cfe = sat.CFe;
    passo = 17;
    const AnsiString dados = cfe.GerarXML(true);
    // The session the sale goes in is noted with the sale before the SAT
    // gets it (its answer can be asked again); the SAT's answer arriving is
    // a step of the confirmation.
    struct TEventosDaVenda {
      TVexoSAT& sat;
      ~TEventosDaVenda() {
        sat.OnGetNumeroSessao = nullptr;
        sat.OnAguardandoRespostaChange = nullptr;
      }
    } eventos{sat};
    // Only the sale's own command counts: a session query the component
    // makes on its own inside it draws a session of its own.
    const int numero = FVenda.Documento.Numero;
    bool respondida = false;
    sat.OnGetNumeroSessao = [this, numero, &anotada](int& sessao) {
      if (anotada) return;
      TEsperaCurtaBanco espera(FCaixa.Banco());
      DocumentoVenda::EmEmissao(FCaixa.Banco(), "S", numero, "", "", sessao);
      anotada = true;
    };
    sat.OnAguardandoRespostaChange = [&respondida, venda = FVenda.NumeroVenda](TVexoSAT* s) {
      if (s->AguardandoResposta() || respondida) return;
      respondida = true;
      PassoDaVenda(venda, PASSO_DOCUMENTO_ENVIADO);
    };
    // Raises unless the SAT authorised the sale and its CF-e was read and
    // filed.
    sat.EnviarDadosVenda(dados);
    return true;
  } catch (const EVexoSATErro& e) {
    // A refusal the SAT's answer states, or a failure before the SAT got
    // the sale, is told to the operator; any other failure (no answer, an
    // answer that cannot be read) is settled by the answer of the sale's
    // session.
    LogGeracao("CFE", e.what(), passo);
    const int codigo = sat.Resposta.codigoDeRetorno;
    if (!anotada || (codigo != 0 && codigo != 6000)) {
      BlockInput(false);
      FTela.AvisaDocumentoNaoEmitido(sat.Resposta.mensagemRetorno.empty() ? e.what() : sat.Resposta.mensagemRetorno,
                                     TNaoEmitido::RecusaDoSat);
    }
    return false;
  } catch (const std::exception& e) {
    LogGeracao("CFE", e.what(), passo);
    ErroGeracao = e.what();
    return false;
  }
}

// ============================================================ issuing the NFC-e

void TDocumentoDaVenda::MoverXMLparaValidadas() {
  NotaFiscal& nota = *FCaixa.NFCe().NotasFiscais()[0];
  const std::string arquivo = ArquivoNFCe(FCaixa, FCaixa.Ajustes().Parametros.NFCE_PASTA_VALIDADAS, nota.NumID());
  nota.GravarXML(ExtractFileName(arquivo), ExtractFilePath(arquivo));
}

bool TDocumentoDaVenda::ConfereDuplicidadeChave() {
  const std::string id = FCaixa.NFCe().NotasFiscais()[0]->NFe.infNFe.ID;
  const std::string chave = id.size() > 3 ? id.substr(3, 44) : "";
  const std::string arquivo = PathWithDelim(FCaixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS) + FormatDateTime("yyyymm", Now()) +
                              "/" + chave + "-nfe.xml";
  if (!FileExists(arquivo)) return false;
  try {
    FCaixa.NFCe().NotasFiscais().Clear();
    FCaixa.NFCe().NotasFiscais().LoadFromFile(arquivo);
    if (ConsultaGuardada(FCaixa.NFCe(), chave).cStat == 100)
      MoverXMLparaValidadas();
    else
      DeleteFile(arquivo);
  } catch (const std::exception&) {
    RenameFile(arquivo, arquivo + "-BACKUP.qrbk");
  }
  return true;
}

namespace {

// An error of the authorisation that numbering corrects: a document of this
// number and key was already authorised.
class EDuplicidadeNFCe : public Exception {
public:
  using Exception::Exception;
};

// The sale writes its document's files itself, where a restart reads them
// (signed before it leaves, authorised once it is): meanwhile the component
// writes no copies of its own of them.
class TSoArquivosDaVenda {
public:
  explicit TSoArquivosDaVenda(TVexoNFe& nfe) : FArquivos(nfe.Configuracoes().Arquivos()), FSalvar(FArquivos.Salvar) {
    FArquivos.Salvar = false;
  }
  ~TSoArquivosDaVenda() { FArquivos.Salvar = FSalvar; }
  TSoArquivosDaVenda(const TSoArquivosDaVenda&) = delete;
  TSoArquivosDaVenda& operator=(const TSoArquivosDaVenda&) = delete;

private:
  TArquivosConfNFe& FArquivos;
  const bool FSalvar;
};

// The contingency document of the note built: signed and saved in the
// contingency folder.
void DocumentoContingencia(const TCaixaDaVenda& caixa, NotaFiscal& nota) {
  nota.NFe.Ide.tpEmis = teOffLine;
  nota.NFe.Ide.dhCont = Now();
  nota.NFe.Ide.xJust = "Falha na Conexao com a Internet";
  caixa.NFCe().Configuracoes().Arquivos().PathNFe = caixa.Ajustes().Parametros.NFCE_PASTA_CONTINGENCIAS;
  {
    const TSoArquivosDaVenda soDaVenda(caixa.NFCe());
    nota.Assinar();  // writes the document, then signs it
    nota.Validar();
  }
  nota.GravarXML();
}

}  // namespace

void TDocumentoDaVenda::NotaDocumentoRecuperado(const TDocumentoPorAnotar& emitido) {
  std::string causa;
  if (TentaNoBanco(FCaixa.Banco(), "Documento recuperado da venda " + FVenda.NumeroVenda,
                   [this, &emitido] {
                     DocumentoVenda::Emitido(FCaixa.Banco(), emitido.Documento, emitido.ProximoNumero, emitido.ChavePendente);
                   },
                   causa))
    return;
  PorAnotar = emitido;
  FTela.AvisaVendaNaoGravada(causa);
  throw EVendaNaoGravada();
}

TDesfechoDocumento TDocumentoDaVenda::RecuperaDocumentoPendente() {
  const TDocumentoVenda doc = DocumentoVenda::Ler(FCaixa.Banco());
  if (doc.Etapa != 1) return doc.Etapa >= 2 ? ddEmitido : ddNaoEmitido;
  if (doc.Tipo == "N") return RecuperaNFCePendente(doc);
  if (doc.Tipo == "S") return RecuperaCFePendente(doc);
  // A receipt is written again under the same number.
  DocumentoVenda::Desfeito(FCaixa.Banco());
  return ddNaoEmitido;
}

TDesfechoDocumento TDocumentoDaVenda::RecuperaNFCePendente(const TDocumentoVenda& doc) {
  // Already left to the NFC-e manager: the sale goes on in contingency.
  if (NFCePendente::Existe(FCaixa.Banco(), doc.Chave)) return ddIndefinido;
  FTela.Mensagem("          AGUARDE...  CONSULTANDO NFC-E " + IntToStr(doc.NFCeNum), TTomMensagem::Normal);
  const std::string arquivo =
      doc.ChaveOff.empty() ? ArquivoNFCe(FCaixa, FCaixa.Ajustes().Parametros.NFCE_PASTA_VALIDADAS, doc.Chave) : doc.ChaveOff;
  std::string motivo;
  try {
    FCaixa.ConfigurarNFCe();
    TVexoNFe& nfe = FCaixa.NFCe();
    nfe.NotasFiscais().Clear();
    // Loaded first: the query merges the protocol into it.
    if (FileExists(arquivo)) nfe.NotasFiscais().LoadFromFile(arquivo);
    const int cStat = ConsultaGuardada(nfe, doc.Chave).cStat;
    if (cStat == 217) {
      // The authority never took it: its number is free again.
      DocumentoVenda::Desfeito(FCaixa.Banco());
      LogPDV("NFC-e " + IntToStr(doc.NFCeNum) + " não consta na SEFAZ: o número será emitido de novo");
      return ddNaoEmitido;
    }
    if ((cStat == 100 || cStat == 150) && nfe.NotasFiscais().Count() > 0 && nfe.NotasFiscais()[0]->Confirmada()) {
      // The document the authority took before the program could record it.
      NotaFiscal& nota = *nfe.NotasFiscais()[0];
      nfe.Configuracoes().Arquivos().PathNFe = FCaixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
      nota.GravarXML();
      MoverXMLparaValidadas();
      TDocumentoVenda emitido = doc;
      emitido.Etapa = 2;
      emitido.Chave = nota.NFe.procNFe.chNFe;
      emitido.ChaveOff.clear();
      emitido.Protocolo = nota.NFe.procNFe.nProt;
      emitido.Offline = 0;
      NotaDocumentoRecuperado({emitido, doc.NFCeNum + 1, ""});
      FVenda.Documento.Autorizada = true;
      FVenda.Documento.Contingencia = false;
      FVenda.Documento.ChaveEmitida = nota.NFe.infNFe.ID;
      FVenda.Documento.NumeroEmitido = doc.NFCeNum;
      LogPDV("NFC-e " + IntToStr(doc.NFCeNum) + " autorizada antes da falha: recuperada da SEFAZ");
      return ddEmitido;
    }
    motivo = cStat == 100 || cStat == 150
                 ? "autorizada, mas o seu XML assinado não foi encontrado em " + arquivo
                 : IntToStr(cStat) + " - " + nfe.WebServices().Consulta.XMotivo;
  } catch (const std::exception& e) {
    motivo = std::string("sem resposta da SEFAZ: ") + e.what();
  }
  // Undecided: the sale is finished with an offline-contingency NFC-e of
  // the next number, and this one waits in the NFC-e manager.
  TNFCePendente pendente;
  pendente.Chave = doc.Chave;
  pendente.Numero = doc.NFCeNum;
  pendente.Serie = FCaixa.Ajustes().Parametros.NFCE_SERIE;
  pendente.Data = Now();
  pendente.Arquivo = arquivo;
  TQuery venda(&FCaixa.Banco(), "select numero from cupom_temp");
  venda.Open();
  pendente.NumeroVenda = venda.IsEmpty() ? FVenda.NumeroVenda : venda.FieldByName("numero").AsString();
  pendente.Mensagem = motivo;
  NFCePendente::Registra(FCaixa.Banco(), pendente);
  try {
    LogPDV("NFC-e " + IntToStr(doc.NFCeNum) + " (" + doc.Chave + ") " + motivo +
           ": pendente no gerenciador de NFC-e; a venda segue em contingência");
  } catch (const std::exception&) {
  }
  return ddIndefinido;
}

TDesfechoDocumento TDocumentoDaVenda::RecuperaCFePendente(const TDocumentoVenda& doc) {
  FTela.Mensagem("          AGUARDE...  CONSULTANDO CF-E NO SAT", TTomMensagem::Normal);
  TVexoSAT& sat = FCaixa.SAT();
  try {
    sat.CFe.Clear();
    // The SAT's answer to the sale's session, decoded and filed again.
    sat.ConsultarNumeroSessao(doc.Sessao);
    const int codigo = sat.Resposta.codigoDeRetorno;
    if (codigo == 6000 && !sat.CFe.NomeArquivo.empty() && FileExists(sat.CFe.NomeArquivo)) {
      TDocumentoVenda emitido;
      emitido.Tipo = "S";
      emitido.NFCeNum = sat.CFe.ide.nCFe;
      emitido.Chave = sat.CFe.NomeArquivo;
      emitido.Offline = 0;
      NotaDocumentoRecuperado({emitido, 0, ""});
      FVenda.Documento.Autorizada = FVenda.Documento.Contingencia = false;
      LogPDV("CF-e " + IntToStr(emitido.NFCeNum) + " da sessão " + IntToStr(doc.Sessao) + " recuperado do SAT");
      return ddEmitido;
    }
    if (codigo == 11003 || (codigo > 6000 && codigo < 7000)) {
      // The SAT never got the sale, or refused it: nothing was issued.
      DocumentoVenda::Desfeito(FCaixa.Banco());
      return ddNaoEmitido;
    }
    LogPDV("Sessão " + IntToStr(doc.Sessao) + " do SAT: " + sat.RespostaComando());
  } catch (const std::exception& e) {
    try {
      LogPDV("Consulta da sessão " + IntToStr(doc.Sessao) + " do SAT: " + e.what());
    } catch (const std::exception&) {
    }
  }
  return ddIndefinido;
}

bool TDocumentoDaVenda::PrepararNFCE() {
  bool resultado = false;
  bool repete = true;
  TVexoNFe& nfe = FCaixa.NFCe();
  // The last sale's exchanges are on disk (a record that failed logged).
  nfe.AguardarRegistros();
  ChavePendente.clear();
  // A send that could not reach the authority: the next pass issues the
  // same number in contingency, as after a failed status query.
  bool semConexao = false;
  TJanelaContingencia& contingencia = *FCaixa.Contingencia;
  // A send that ends without an authorisation is tried again with the same
  // number, a few times only.
  for (int passe = 0; repete && passe < 4; ++passe) {
    try {
      FVenda.Documento.FalhaGeracao = false;
      FVenda.Documento.Autorizada = false;
      FVenda.Documento.Numero = FCaixa.NumeroNFCe();
      // An NFC-e whose outcome the authority never told keeps its number
      // and waits in the NFC-e manager; the sale takes the next number, in
      // contingency.
      const TDocumentoVenda anterior = DocumentoVenda::Ler(FCaixa.Banco());
      ChavePendente = anterior.Etapa == 1 && anterior.Tipo == "N" && NFCePendente::Existe(FCaixa.Banco(), anterior.Chave)
                           ? anterior.Chave
                           : "";
      if (!ChavePendente.empty()) FVenda.Documento.Numero = anterior.NFCeNum + 1;
      FVenda.Documento.Contingencia = false;
      nfe.NotasFiscais().Clear();
      FTela.Mensagem("          AGUARDE...  GERANDO NFC-E", TTomMensagem::Normal);
      if (!GerarNFCe(IntToStr(FVenda.Documento.Numero))) {
        FVenda.Documento.FalhaGeracao = true;
        return false;
      }
      FTela.Mensagem("          AGUARDE...  ENVIANDO NFC-E", TTomMensagem::Normal);
      if (Now() >= contingencia.Ate) contingencia.Forcada = false;

      // Why the document goes in contingency (none: it goes to the authority).
      std::string contingente =
          contingencia.Forcada ? "contingência em vigor até " + FormatDateTime("dd/mm/yyyy hh:nn", contingencia.Ate)
          : !ChavePendente.empty() ? "a NFC-e " + ChavePendente + " aguarda a resposta da SEFAZ"
          : semConexao             ? "sem conexão com a SEFAZ"
                                   : "";
      if (contingente.empty()) {
        try {
          if (!FStatusSefaz.EmOperacao(nfe)) contingente = "SEFAZ fora de operação";
        } catch (const std::exception& e) {
          contingente = e.what();
          LogDisplay(e.what());
          AvisaRecusaDaSefaz(FCaixa.Ajustes(), FTela, e.what());
        }
        FTela.MostraStatusSefaz(contingente.empty());
      }
      const bool offline = !contingente.empty();
      NotaFiscal& nota = *nfe.NotasFiscais()[0];
      if (offline) {
        FStatusSefaz.Esquece();
        FVenda.Documento.Contingencia = true;
        FVenda.Documento.Autorizada = false;
        const bool janela = !FCaixa.Ajustes().ModuloExterno && !contingencia.Forcada;
        if (janela) BlockInput(false);
        try {
          DocumentoContingencia(FCaixa, nota);
        } catch (const std::exception& e) {
          BlockInput(false);
          FVenda.Documento.FalhaGeracao = true;
          FTela.AvisaDocumentoNaoEmitido(e.what(), TNaoEmitido::XmlContingencia);
          return false;
        }
        FVenda.Documento.ChaveEmitida = nota.NFe.infNFe.ID;
        FVenda.Documento.NumeroEmitido = FVenda.Documento.Numero;
        FVenda.Documento.Contingencia = true;
        FVenda.Documento.Autorizada = false;
        try {
          LogPDV("Venda " + FVenda.NumeroVenda + ": NFC-e " + IntToStr(FVenda.Documento.Numero) +
                 " emitida em contingência: " + contingente);
        } catch (const std::exception&) {
        }
        repete = false;
        contingencia.Forcada = true;
        if (janela) contingencia.Abre();
      } else {
        nfe.Configuracoes().Arquivos().PathNFe = FCaixa.Ajustes().Parametros.NFCE_PASTA_VALIDADAS;
        {
          const TSoArquivosDaVenda soDaVenda(nfe);
          nota.Assinar();  // writes the document, then signs it
          nota.Validar();
        }
        // Named by its key, which the document has once it is built.
        const std::string validada = ArquivoNFCe(FCaixa, FCaixa.Ajustes().Parametros.NFCE_PASTA_VALIDADAS, nota.NumID());
        if (ConfereDuplicidadeChave()) {
          if (nfe.WebServices().Consulta.cStat == 100)
            throw EDuplicidadeNFCe("Duplicidade de NFC-e com Correção: '" + nfe.WebServices().Consulta.NFeChave() + "'");
        } else {
          // From here the document may reach the authority: its key and
          // signed file are kept with the sale before it leaves.
          nota.GravarXML(ExtractFileName(validada), ExtractFilePath(validada));
          {
            TEsperaCurtaBanco espera(FCaixa.Banco());
            DocumentoVenda::EmEmissao(FCaixa.Banco(), "N", FVenda.Documento.Numero, nota.NumID(), validada);
          }
          nfe.Configuracoes().Arquivos().PathNFe = FCaixa.Ajustes().Parametros.NFCE_PASTA_TRANSMITIDAS;
          bool enviado = false;
          try {
            const TSoArquivosDaVenda soDaVenda(nfe);
            const TArquivosDoEnvio arquivos(nfe, kLote, nota.NumID());
            enviado = nfe.Enviar(kLote, false, true, false);
          } catch (const EVexoNFeSituacaoIndefinida&) {
            FStatusSefaz.Esquece();
            PassoDaVenda(FVenda.NumeroVenda, PASSO_DOCUMENTO_ENVIADO);
            throw;
          } catch (const std::exception& e) {
            // The authority answered (a refusal) or never got it: no
            // document of this number exists.
            FStatusSefaz.Esquece();
            DocumentoVenda::Desfeito(FCaixa.Banco());
            if (nfe.WebServices().Enviar.PedidoEnviado()) throw;
            try {
              LogPDV("NFC-e " + IntToStr(FVenda.Documento.Numero) +
                     " não enviada, sem conexão com a SEFAZ; emitida em contingência: " + e.what());
            } catch (const std::exception&) {
            }
            semConexao = true;
            continue;
          }
          PassoDaVenda(FVenda.NumeroVenda, PASSO_DOCUMENTO_ENVIADO);
          if (enviado && nota.Confirmada() && nfe.WebServices().Enviar.cStat == 100) {
            FVenda.Documento.ChaveEmitida = nota.NFe.infNFe.ID;
            FVenda.Documento.NumeroEmitido = FVenda.Documento.Numero;
            FVenda.Documento.Autorizada = true;
            nota.GravarXML();
            MoverXMLparaValidadas();
            repete = false;
            contingencia.Minutos = 5;
          } else {
            FStatusSefaz.Esquece();
            DocumentoVenda::Desfeito(FCaixa.Banco());
          }
        }
      }
      resultado = !repete;
    } catch (const EVexoNFeSituacaoIndefinida& e) {
      // Sent, and no answer says what became of it: the authority is asked.
      try {
        LogPDV(e.what());
      } catch (const std::exception&) {
      }
      switch (RecuperaDocumentoPendente()) {
        case ddEmitido:
          repete = false;
          resultado = true;
          contingencia.Minutos = 5;
          break;
        case ddNaoEmitido:
          // Never taken: the same number once more.
          break;
        case ddIndefinido:
          // The next pass issues the sale in contingency; the service is
          // left alone for a while, as after a failed status query.
          if (!FCaixa.Ajustes().ModuloExterno && !contingencia.Forcada) contingencia.Abre();
          contingencia.Forcada = true;
          break;
      }
    } catch (const EDuplicidadeNFCe&) {
      // The number was already authorised with this key: the sale record of
      // the previous number without key and protocol takes it over, and the
      // next pass issues the next number.
      TVexoNFe& n = FCaixa.NFCe();
      try {
        n.WebServices().Consulta.protNFe().GerarXML();
        TQuery q(&FCaixa.Banco(),
                 "update cupom set cancelado = 0, nfce_num = :num, nfce_protocolo = :prot, chave_nfce = :chave "
                 "where nfce_num = :anterior and cod_caixa = :caixa and (chave_nfce is null or chave_nfce = '') and "
                 "(nfce_protocolo is null or nfce_protocolo = '')");
        q.ParamByName("caixa").SetInteger(FCaixa.Ajustes().Caixa);
        q.ParamByName("num").SetInteger(FVenda.Documento.Numero);
        q.ParamByName("prot").SetString(n.WebServices().Consulta.Protocolo);
        q.ParamByName("chave").SetString(n.WebServices().Consulta.NFeChave());
        q.ParamByName("anterior").SetInteger(FVenda.Documento.Numero - 1);
        const int64_t tomadas = q.ExecSQL();
        LogPDV("NFC-e " + IntToStr(FVenda.Documento.Numero) + " já autorizada (" +
               n.WebServices().Consulta.NFeChave() + "): " + IntToStr(tomadas) +
               " venda(s) do número anterior a assumiram; numeração corrigida");
      } catch (const std::exception&) {
      }
      try {
        TQuery q(&FCaixa.Banco(), "update parametros set nfce_numero = :numero");
        q.ParamByName("numero").SetInteger(FVenda.Documento.Numero + 1);
        q.ExecSQL();
      } catch (const std::exception&) {
      }
      repete = true;
    } catch (const EVendaNaoGravada&) {
      throw;
    } catch (const EDatabaseError& e) {
      // The till's database before the document left: none was issued.
      BlockInput(false);
      try {
        LogPDV("NFC-e " + IntToStr(FVenda.Documento.Numero) + " não emitida: " + e.what());
      } catch (const std::exception&) {
      }
      if (!FCaixa.Ajustes().ModuloExterno) FTela.AvisaDocumentoNaoEmitido(e.what(), TNaoEmitido::BancoDoCaixa);
      return false;
    } catch (const std::exception& e) {
      BlockInput(false);
      // The authority's refusal, or what else stopped the document, is
      // kept where the shop looks for why a sale was not issued.
      try {
        LogPDV("NFC-e " + IntToStr(FVenda.Documento.Numero) + " não emitida: " + e.what());
      } catch (const std::exception&) {
      }
      if (!FCaixa.Ajustes().ModuloExterno) FTela.AvisaDocumentoNaoEmitido(e.what(), TNaoEmitido::Erro);
      LogDisplay("Operação abortada");
      return false;
    }
  }
  if (repete) {
    BlockInput(false);
    const std::string recusa =
        "A SEFAZ não autorizou a NFC-e " + IntToStr(FVenda.Documento.Numero) + ": " + nfe.WebServices().Enviar.xMotivo;
    try {
      LogPDV(recusa);
    } catch (const std::exception&) {
    }
    if (!FCaixa.Ajustes().ModuloExterno) FTela.AvisaDocumentoNaoEmitido(recusa, TNaoEmitido::Erro);
    return false;
  }
  return resultado;
}

// ============================================================ issuing the CF-e

bool TDocumentoDaVenda::PrepararCFE() {
  try {
    FVenda.Documento.FalhaGeracao = false;
    FVenda.Documento.Autorizada = false;
    FVenda.Documento.Numero = FCaixa.NumeroNFCe();
    FVenda.Documento.Contingencia = false;
    FCaixa.SAT().CFe.Clear();
    FTela.Mensagem("          AGUARDE...  GERANDO CF-E", TTomMensagem::Normal);
    if (!GerarCFE(IntToStr(FVenda.Documento.Numero))) {
      FVenda.Documento.FalhaGeracao = true;
      return false;
    }
    FTela.Mensagem("          AGUARDE...  ENVIANDO CF-E", TTomMensagem::Normal);
    return true;
  } catch (const std::exception& e) {
    LogDisplay(e.what());
    return false;
  }
}

// ============================================================ the non-fiscal receipt

bool TDocumentoDaVenda::PreparaComprovante() {
  try {
    FVenda.Documento.Autorizada = false;
    FVenda.Documento.Numero = IsInteger(FVenda.Numero);
    FVenda.Documento.Contingencia = true;
    FCaixa.NFCe().NotasFiscais().Clear();
    FTela.Mensagem("          AGUARDE...  GERANDO COMPROVANTE", TTomMensagem::Normal);
    if (!GerarNFCe(IntToStr(FVenda.Documento.Numero), true)) return false;
    const std::string pasta = FCaixa.Ajustes().Parametros.PASTA_XML_COMPROVANTES;
    ForceDirectories(pasta);
    FTela.Mensagem("          AGUARDE... SALVANDO COMPROVANTE...", TTomMensagem::Normal);
    NotaFiscal& nota = *FCaixa.NFCe().NotasFiscais()[0];
    FVenda.Documento.Contingencia = true;
    FVenda.Documento.Autorizada = false;
    nota.NFe.Ide.tpEmis = teNormal;
    nota.NFe.Ide.dhCont = Now();
    nota.NFe.Ide.xJust = "Impressão de Comprovante de Venda";
    // A receipt goes to no authority: its items and customer stay as sold,
    // whatever environment the NFC-e is set to.
    nota.NFeW.Opcoes.TextosHomologacao = false;
    FCaixa.NFCe().Configuracoes().Arquivos().PathNFe = pasta;
    {
      TEsperaCurtaBanco espera(FCaixa.Banco());
      DocumentoVenda::EmEmissao(FCaixa.Banco(), "C", FVenda.Documento.Numero, "");
    }
    nota.GerarXML();
    if (!nota.GravarXML("CP" + FVenda.Numero + ".xml", pasta))
      throw Exception("Não foi possível gravar o comprovante " + PathWithDelim(pasta) + "CP" + FVenda.Numero + ".xml");
    if (FCaixa.Ajustes().Web)
      SubirCupomWeb(PathWithDelim(pasta) + "CP" + FVenda.Numero + ".xml", false, FVenda.Cliente.Codigo);
    FVenda.Documento.ChaveEmitida = nota.NFe.infNFe.ID;
    FVenda.Documento.NumeroEmitido = FVenda.Documento.Numero;
    FVenda.Documento.Contingencia = true;
    FVenda.Documento.Autorizada = false;
    return true;
  } catch (const std::exception& e) {
    try {
      LogPDV(e.what());
    } catch (const std::exception&) {
    }
    // The till's database's own words stay in the log.
    FTela.AvisaErro(dynamic_cast<const EDatabaseError*>(&e) ? MensagemVendaNaoConcluida(e.what())
                                                            : std::string(e.what()));
    return false;
  }
}

bool EmiteDocumentoFiscal(const TAjustesVenda& ajustes) { return ajustes.Parametros.ATIVA_N_FISCAL == ajustes.Fiscal; }

bool EmiteDocumentoFiscal(const TAjustesVenda& ajustes, const TVendaAberta& venda) {
  return ajustes.Parametros.ATIVA_N_FISCAL == venda.Fiscal.value_or(ajustes.Fiscal);
}
