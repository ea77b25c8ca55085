// A fiscal printer behind its vendor's library (chosen when built: one of
// FAKE_BEMAFI32, FAKE_Daruma32, FAKE_CONVECF, FAKE_InterfaceEpson), or the
// POS keyboard's display (FAKE_Tec44Win). Every call is recorded as
// "Function(argument)"; what a function answers is set by the test with
// FakeEcf_Resposta: the return code and the bytes written into its buffer
// (two buffers separated by "|"; the status query takes "ack,st1,st2", the
// flags query the number). A function the test did not set answers the
// vendor's success code (1, or 0 for Epson) and leaves its buffer alone.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Resposta {
  int retorno = 0;
  std::string bytes;
};

std::map<std::string, Resposta> respostas;
std::string chamadas;

#if defined(FAKE_InterfaceEpson)
constexpr int kSucesso = 0;
#else
constexpr int kSucesso = 1;
#endif

// The answer set for "nome:argumento", else for "nome".
const Resposta* Achar(const std::string& nome, const std::string& argumento) {
  auto it = respostas.find(nome + ":" + argumento);
  if (it == respostas.end()) it = respostas.find(nome);
  return it == respostas.end() ? nullptr : &it->second;
}

int Responde(const char* nome, const char* argumento, char* b1, char* b2) {
  const std::string arg = argumento ? argumento : "";
  chamadas += std::string(nome) + "(" + arg + ")\n";
  const Resposta* r = Achar(nome, arg);
  if (!r) return kSucesso;
  const size_t barra = b2 ? r->bytes.find('|') : std::string::npos;
  const std::string primeiro = r->bytes.substr(0, barra);
  if (b1) std::memcpy(b1, primeiro.data(), primeiro.size());
  if (b2 && barra != std::string::npos) {
    const std::string segundo = r->bytes.substr(barra + 1);
    std::memcpy(b2, segundo.data(), segundo.size());
  }
  return r->retorno;
}

[[maybe_unused]] int Inteiros(const char* nome, int* a, int* b, int* c) {
  chamadas += std::string(nome) + "()\n";
  const Resposta* r = Achar(nome, "");
  if (!r) return kSucesso;
  const char* p = r->bytes.c_str();
  char* fim = nullptr;
  for (int* destino : {a, b, c}) {
    if (!destino) break;
    *destino = static_cast<int>(std::strtol(p, &fim, 0));
    p = *fim == ',' ? fim + 1 : fim;
  }
  return r->retorno;
}

}  // namespace

extern "C" {

void FakeEcf_Resposta(const char* funcao, int retorno, const char* bytes, int tamanho) {
  respostas[funcao] = Resposta{retorno, std::string(bytes, tamanho)};
}
int FakeEcf_Chamadas(char* buffer, int tamanho) {
  const int n = static_cast<int>(chamadas.size()) < tamanho ? static_cast<int>(chamadas.size()) : tamanho;
  std::memcpy(buffer, chamadas.data(), n);
  return n;
}
void FakeEcf_Limpa() {
  respostas.clear();
  chamadas.clear();
}

// The outer names expand the vendor prefix first, the inner ones name it.
#define BUFFER_(nome) \
  int nome(char* b) { return Responde(#nome, nullptr, b, nullptr); }
#define BUFFER2_(nome) \
  int nome(char* a, char* b) { return Responde(#nome, nullptr, a, b); }
#define TEXTO_(nome) \
  int nome(const char* t) { return Responde(#nome, t, nullptr, nullptr); }
#define NADA_(nome) \
  int nome() { return Responde(#nome, nullptr, nullptr, nullptr); }
#define STATUS_(nome) \
  int nome(int* a, int* b, int* c) { return Inteiros(#nome, a, b, c); }
#define BUFFER(nome) BUFFER_(nome)
#define BUFFER2(nome) BUFFER2_(nome)
#define TEXTO(nome) TEXTO_(nome)
#define NADA(nome) NADA_(nome)
#define STATUS(nome) STATUS_(nome)

#if defined(FAKE_BEMAFI32) || defined(FAKE_CONVECF)
#if defined(FAKE_BEMAFI32)
#define F(n) Bematech_FI_##n
int Bematech_FI_FlagsFiscais(int* flags) { return Inteiros("Bematech_FI_FlagsFiscais", flags, nullptr, nullptr); }
#else
#define F(n) ECF_##n
BUFFER(ECF_StatusCupomFiscal)
NADA(ECF_FechaPortaSerial)
#endif
BUFFER(F(NumeroSerieMFD))
BUFFER(F(NumeroCupom))
BUFFER(F(ContadorCupomFiscalMFD))
BUFFER(F(ContadorRelatoriosGerenciaisMFD))
BUFFER(F(NumeroOperacoesNaoFiscais))
BUFFER(F(GrandeTotal))
BUFFER(F(DadosUltimaReducaoMFD))
NADA(F(MapaResumoMFD))
BUFFER2(F(DataHoraImpressora))
TEXTO(F(RelatorioGerencial))
NADA(F(FechaRelatorioGerencial))
STATUS(F(RetornoImpressora))
#endif

#if defined(FAKE_Daruma32)
int Daruma_FIMFD_RetornaInformacao(const char* indice, char* b) {
  return Responde("Daruma_FIMFD_RetornaInformacao", indice, b, nullptr);
}
BUFFER(Daruma_FI_NumeroCupom)
BUFFER(Daruma_FI_GrandeTotal)
BUFFER2(Daruma_FI_DataHoraImpressora)
BUFFER(Daruma_FI_StatusCupomFiscal)
TEXTO(Daruma_FI_RelatorioGerencial)
NADA(Daruma_FI_FechaRelatorioGerencial)
STATUS(Daruma_FI_RetornoImpressora)
BUFFER(Daruma_FI_RetornaErroExtendido)
#endif

#if defined(FAKE_InterfaceEpson)
BUFFER(EPSON_Obter_Dados_Impressora)
BUFFER(EPSON_Obter_Contadores)
BUFFER(EPSON_Obter_GT)
BUFFER(EPSON_Obter_Dados_Ultima_RZ)
BUFFER2(EPSON_Obter_Venda_Bruta)
BUFFER(EPSON_Obter_Hora_Relogio)
BUFFER(EPSON_Obter_Estado_Cupom)
BUFFER(EPSON_Obter_Estado_Impressora)
NADA(EPSON_Serial_Fechar_Porta)
TEXTO(EPSON_NaoFiscal_Abrir_Relatorio_Gerencial)
TEXTO(EPSON_NaoFiscal_Imprimir_LinhaEX)
int EPSON_NaoFiscal_Fechar_Relatorio_Gerencial(int corte) {
  return Responde("EPSON_NaoFiscal_Fechar_Relatorio_Gerencial", corte ? "1" : "0", nullptr, nullptr);
}
#endif

#if defined(FAKE_Tec44Win)
NADA(OpenTec44)
NADA(CloseTec44)
TEXTO(DispStr)
NADA(CarRet)
NADA(LineFeed)
NADA(FormFeed)
#endif

}  // extern "C"
