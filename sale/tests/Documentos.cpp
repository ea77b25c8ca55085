#include "Documentos.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <dlfcn.h>

#include <filesystem>

#include "app/Estado.h"
#include "app/modulo.h"
#include "app/IntegracaoTEF.h"
#include "app/tests/EsperaNaTela.h"
#include "fiscal/dfe/VexoDFeWinCrypt.h"
#include "platform/IniFiles.h"
#include "sale/venda.h"
#include "testing/CFeVenda.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/PGWebFalsa.h"
#include "testing/SefazNFe.h"
#include "testing/TestCertificates.h"
#include "testing/TestTools.h"

namespace {

void Configura(TCaixa& caixa, const std::string& secao, const std::string& chave, const std::string& valor) {
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString(secao, chave, valor);
}

}  // namespace

std::string PastaNFCe(const TCaixa& caixa) { return caixa.Pasta + "NFCe/"; }

void PreparaLoja(TCaixa& caixa) {
  caixa.Executa(
      "update emitente set uf = 'SP', cod_municipio_ibge = '3550308', endereco = 'RUA DAS FLORES', "
      "endereco_numero = '100', bairro = 'CENTRO', cidade = 'SAO PAULO', cep = '01001-000', cnpj = :cnpj, "
      "ie = '110042490114', crt = '3', cnae = '4711302', filial = :nome, fantasia = 'EMPRESA DE TESTE', "
      "telefone = '(11) 3333-4444', pis = 1.65, cofins = 7.6, cstpis = 1, cstcofins = 1",
      {{"cnpj", std::string(fake::TestCertificates::kShopCnpj)}, {"nome", std::string(fake::TestCertificates::kShopName)}});
  caixa.Executa("update estoque set ncm = '22021000', aliqnacional = 18, cfop = '5102'");
  caixa.Produto("6", "PRODUTO DE QUINZE", "7891000100103", "UN", 15.0, {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}});
  caixa.Executa("insert into cliente (codigo, nome) values (1, 'CONSUMIDOR FINAL')");
  const std::string nfce = PastaNFCe(caixa);
  const std::pair<const char*, std::string> pastas[] = {
      {"NFCE_PASTA_TRANSMITIDAS", nfce + "Transmitidas"}, {"NFCE_PASTA_VALIDADAS", nfce + "Validadas"},
      {"NFCE_PASTA_CONTINGENCIAS", nfce + "Contingencias"}, {"NFCE_PASTA_CANCELADAS", nfce + "Canceladas"},
      {"NFCE_PASTA_INUTILIZADAS", nfce + "Inutilizadas"},   {"NFCE_PATHSALVAR", nfce + "Salvar"},
      {"NFCE_PASTA_PDF", caixa.Pasta + "PDF"},              {"PASTA_XML_COMPROVANTES", caixa.Pasta + "Comprovantes"}};
  for (const auto& [coluna, pasta] : pastas) caixa.Parametro(coluna, pasta);
  caixa.Parametro("ATIVA_N_FISCAL", 0);
  caixa.Parametro("NFCE_SAT", 0);
  caixa.Parametro("NFCE_GERAR_PDF", 0);
  caixa.Parametro("DANFE_COPIAS", 0);
  caixa.Parametro("NFCE_SERIE", 1);
  caixa.Parametro("NFCE_NUMERO", 41);
  caixa.Parametro("TIPODANFENFCE", 0);
  caixa.Parametro("NFCE_TIPO_DANFE", 1);
  caixa.Parametro("TEXTO_RODAPE", "VOLTE SEMPRE");
  caixa.Fiscal = 1;
  std::filesystem::copy(std::string(QUORSYS_SOURCE_DIR) + "/caixa", caixa.Pasta,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

int AutorizacoesPedidas(fake::SefazNFe& sefaz) {
  int n = 0;
  for (const fake::SefazRequest& pedido : sefaz.Server().Journal())
    n += pedido.Namespace == "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";
  return n;
}

void PreparaNFCe(TCaixa& caixa, fake::SefazNFe& sefaz) {
  const fake::TestCertificates& certificados = fake::TestCertificates::Get();
  const std::string serie = TDFeCertStore(caixa.Pasta + "Certificados").ImportarPFX(certificados.Shop.Pkcs12("1234"), "1234");
  fake::WriteBinaryFile(caixa.Pasta + "cfg/ca.pem", certificados.CA.CertificatePem);
  fake::WriteBinaryFile(caixa.Pasta + "cfg/servicos.ini",
                        sefaz.ServicesTable("NFCe", "SP",
                                            "URL-QRCode=https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode\r\n"
                                            "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/"
                                            "NFCeConsultaPublica"));
  Configura(caixa, "NFCe", "PastaCertificados", "Certificados");
  Configura(caixa, "NFCe", "SenhaCertificado", "1234");
  Configura(caixa, "NFCe", "ArquivoCA", "cfg/ca.pem");
  Configura(caixa, "NFCe", "TabelaServicos", "cfg/servicos.ini");
  Configura(caixa, "NFCe", "TempoLimite", "30000");
  for (const auto& arquivo : std::filesystem::directory_iterator(nfeteste::CPastaSchemas))
    std::filesystem::create_symlink(arquivo.path(), caixa.Pasta + "Schemas/" + arquivo.path().filename().string());
  caixa.Parametro("ATIVA_N_FISCAL", 1);
  caixa.Parametro("NFCE_UF", "SP");
  caixa.Parametro("NFCE_AMBIENTE", 1);
  caixa.Parametro("NFCE_FORMA_EMISSAO", 1);
  caixa.Parametro("NFCE_ID_TOKEN", nfeteste::CIdCSC);
  caixa.Parametro("NFCE_TOKEN", nfeteste::CCSC);
  caixa.Parametro("NFCE_NUMERO_SERIE_CERTIFICADO", serie);
}

void ConfiguraEmuladorSAT(const std::string& chave, const std::string& valor) {
  void* sat = dlopen(QUORSYS_SAT_EMULADOR, RTLD_NOW);
  reinterpret_cast<const char* (*)(const char*, const char*)>(dlsym(sat, "EmuladorSAT_Configurar"))(chave.c_str(),
                                                                                                 valor.c_str());
  dlclose(sat);
}

std::string DiarioEmuladorSAT() {
  void* sat = dlopen(QUORSYS_SAT_EMULADOR, RTLD_NOW);
  const std::string diario = reinterpret_cast<const char* (*)()>(dlsym(sat, "EmuladorSAT_Diario"))();
  dlclose(sat);
  return diario;
}

int Chamadas(const std::string& diario, const std::string& chamada) {
  int n = 0;
  for (size_t inicio = 0; inicio < diario.size();) {
    const size_t fim = diario.find('\n', inicio);
    if (diario.compare(inicio, chamada.size() + 1, chamada + "|") == 0) ++n;
    if (fim == std::string::npos) break;
    inicio = fim + 1;
  }
  return n;
}

void PreparaSAT(TCaixa& caixa) {
  // The library's own settings: the SAT answers as a production one.
  void* sat = dlopen(QUORSYS_SAT_EMULADOR, RTLD_NOW);
  reinterpret_cast<void (*)()>(dlsym(sat, "EmuladorSAT_Reiniciar"))();
  dlclose(sat);
  ConfiguraEmuladorSAT("tpAmb", "1");
  Configura(caixa, "SAT", "Biblioteca", QUORSYS_SAT_EMULADOR);
  Configura(caixa, "SAT", "CNPJSoftwareHouse", vendateste::CNPJSoftwareHouse);
  Configura(caixa, "SAT", "AssinaturaAC", vendateste::SignAC);
  caixa.Executa("update emitente set cnpj = :cnpj, ie = :ie, crt = '1'",
                {{"cnpj", vendateste::CNPJEmitente}, {"ie", vendateste::IEEmitente}});
  caixa.Parametro("ATIVA_N_FISCAL", 1);
  caixa.Parametro("NFCE_SAT", 1);
  caixa.Parametro("COD_ATIV_SAT", "12345678");
}

void PreparaTEF(TCaixa& caixa) {
  fake::PGWebFalsa falsa(caixa.Pasta + "TEF/PGWeb");
  Configura(caixa, "TEF", "Biblioteca", fake::PGWebFalsa::PastaBiblioteca() + "/" + fake::PGWebFalsa::NomeBiblioteca());
  Configura(caixa, "TEF", "DiretorioTrabalho", "TEF/PGWeb");
  caixa.Parametro("HAB_TEF", 0);
}

void LigaTEF(TCaixa& caixa) {
  TIntegracaoTEF& tef = IntegracaoTEF();
  tef.VexoTEFD1.SetPathBackup(caixa.Pasta + "TEF");
  tef.VexoTEFD1.TEFPayGoWeb().SetDiretorioTrabalho(caixa.Pasta + "TEF/PGWeb");
  tef.PausaDestaqueVia = 0;
  tef.VexoTEFD1.EsperaMensagemRelatorio = 0;
  tef.VexoTEFD1.EsperaMinimaMensagemFinal = 0;
  tef.VexoTEFD1.OnComandaECFImprimeVia = [](TVexoTEFDTipoRelatorio, int, const TStringList&, int& r) { r = 1; };
}

namespace {

// The sale screen back in front, as the cashier finds it after a printout
// or a dialog of the last sale (the headless platform gives the activation
// back to no window).
void EmFrente(TfrmVenda& v) {
  if (QApplication::activeWindow() == &v || !v.isVisible()) return;
  // Shared with the benchmarks, which have no test to fail: raised.
  if (const std::string falha = AtivaJanela(v); !falha.empty()) throw std::runtime_error(falha);
}

}  // namespace

void Registra(TfrmVenda& v, const std::vector<QString>& codigos) {
  EmFrente(v);
  for (const QString& codigo : codigos) {
    v.ed_barra->selectAll();
    Digita(v.ed_barra, codigo);
    Enter(v.ed_barra);
  }
}

void AbrePagamento(TfrmVenda& v, int forma, double valor) {
  EmFrente(v);
  Tecla(v.ed_barra, Qt::Key_F3);
  v.cb_forma1->setCurrentIndex(forma);
  v.ed_forma1->setFocus();
  Processa();
  v.ed_forma1->setText(QString::number(valor, 'f', 2).replace('.', ','));
  Enter(v.ed_forma1);
}

void Paga(TfrmVenda& v, int forma, double valor) {
  AbrePagamento(v, forma, valor);
  v.bt_confirmar_fechamento->click();
  // The receipt's PDF is written once the screen is free.
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
}

std::vector<std::string> ItensVivos(const TfrmVenda& v) {
  std::vector<std::string> itens;
  for (const TItemVenda& i : v.Venda.Itens.Linhas())
    if (i.Ativo()) itens.push_back(std::to_string(i.Codigo) + " x " + FormatFloat("0.###", i.Qtde));
  return itens;
}

std::string TextoDoPDF(const std::string& arquivo) {
  return fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -").Output;
}

std::vector<std::string> Arquivos(const std::string& pasta, const std::string& sufixo) {
  std::vector<std::string> achados;
  if (!std::filesystem::exists(pasta)) return achados;
  for (const auto& a : std::filesystem::recursive_directory_iterator(pasta)) {
    const std::string nome = a.path().string();
    if (a.is_regular_file() && nome.size() >= sufixo.size() && nome.compare(nome.size() - sufixo.size(), sufixo.size(), sufixo) == 0)
      achados.push_back(nome);
  }
  std::sort(achados.begin(), achados.end());
  return achados;
}
