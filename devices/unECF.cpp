/*
 * Runs queries and report printing on four models of fiscal printer, through vendor functions
 * looked up by name at run time, and answers in text. A routine picks the function for its model
 * number, lets it fill a buffer and stores the return code in IRetorno. cECF_Analisa_Retorno turns
 * that code into a message, and cECF_Retorno_Impressora asks the printer for its own state. That
 * order matters, because the state query stores a return code of its own in IRetorno. Data, "OK",
 * "ERRO" and error messages share one string result, so callers tell them apart by content.
 */
#include "devices/unECF.h"

#include <map>
#include <utility>

#include "devices/VexoPosPrinterHook.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/DateUtils.h"

namespace {

// The vendor functions, as this system's libraries export them: buffers of
// 8-bit characters that the library fills in place, integers by pointer.
using TFnBuffer = int (*)(char*);
using TFnBuffer2 = int (*)(char*, char*);
using TFnIndiceBuffer = int (*)(const char*, char*);
using TFnTexto = int (*)(const char*);
using TFnNada = int (*)();
using TFnInteiro = int (*)(int*);
using TFnStatus = int (*)(int*, int*, int*);
using TFnLogico = int (*)(int);

// Returns a reference to the setting itself, so nothing is cached here and the current value of
// BibliotecasECF is used at each lookup. A number outside 1 to 4 gets the empty string, which has
// to be static because a reference to it leaves the function.
const std::string& Biblioteca(int modelo) {
  static const std::string nenhuma;
  switch (modelo) {
    case 1: return BibliotecasECF.Bematech;
    case 2: return BibliotecasECF.Daruma;
    case 3: return BibliotecasECF.Convecf;
    case 4: return BibliotecasECF.Epson;
  }
  return nenhuma;
}

// The function of the model's library; nullptr when the library or the
// function is not there (the routine then answers as for an unknown model).
template <class F>
F Funcao(const std::string& biblioteca, const std::string& nome) {
  // An empty name ends here, before a path is built from it. This is how an unknown model reaches
  // the callers as a null function.
  if (biblioteca.empty()) return nullptr;
  void* p = nullptr;
  if (!FunctionDetect(CaminhoBibliotecaHook(biblioteca), nome, p)) return nullptr;
  // The address carries no type, so F must match the signature the library exports. A wrong alias
  // still compiles and then makes the call with the wrong arguments.
  return reinterpret_cast<F>(p);
}

// Lookup by model number instead of library name. F cannot be deduced from the arguments, so
// callers have to spell it out.
template <class F>
F FuncaoModelo(int modelo, const std::string& nome) {
  return Funcao<F>(Biblioteca(modelo), nome);
}

// The vendor prefix of models 1 to 3.
std::string Prefixo(int modelo) {
  switch (modelo) {
    case 1: return "Bematech_FI_";
    case 2: return "Daruma_FI_";
    case 3: return "ECF_";
  }
  // Model 4 has no prefix: its function names are written out in full where they are looked up.
  return "";
}

// Blank filling lets the part a library leaves unwritten read as padding, which Trim later drops
// from figures and codes.
std::string Brancos(int n) { return std::string(n, ' '); }

// Characters `inicio` (1-based) to `fim` of the text; what lies past its
// end is not there.
std::string Trecho(const std::string& texto, size_t inicio, size_t fim) {
  // Characters 2 to 4 of ABCDEF become substr(1, 3), which is BCD. `inicio` must be at least 1:
  // with 0 the unsigned subtraction wraps round and substr throws.
  if (inicio > texto.size()) return "";
  return texto.substr(inicio - 1, fim - inicio + 1);
}

// Steps 3 and 4 of a query: the analysis of the return code, then (unless
// skipped) the printer's status; empty when both say "OK".
std::string Verifica(int modelo, bool comStatus = true) {
  // The analysis reads IRetorno, so the caller must have stored the return code before coming
  // here. This text is kept in ecfMSG as well; a bad status found further down is returned without
  // being stored there.
  ecfMSG = cECF_Analisa_Retorno(modelo);
  if (ecfMSG != "OK") return ecfMSG;
  if (comStatus) {
    // The status query puts its own return code in IRetorno, which is why the analysis above comes
    // first.
    const std::string status = cECF_Retorno_Impressora(modelo);
    if (status != "OK") return status;
  }
  return "";
}

// A query of models 1 to 3 into a blank-filled buffer; `ok` false when the
// answer is a message rather than the buffer.
std::string Consulta(int modelo, int retorno, const std::string& buffer, bool& ok, bool comStatus = true) {
  // Must be stored before Verifica, which judges the query by IRetorno and not by a parameter.
  IRetorno = retorno;
  const std::string erro = Verifica(modelo, comStatus);
  ok = erro.empty();
  return ok ? buffer : erro;
}

// A figure of the printer: 0 or less gives "0", anything else is divided
// by 100. A text that is not a number raises the conversion error.
std::string Valor100(const std::string& texto) {
  const double v = StrToFloat(Trim(texto));
  if (v <= 0) return "0";
  // The printer counts in hundredths, so 000012345 is read as 12345 and comes out as 123 and 45
  // hundredths.
  return FloatToStr(v / 100);
}

// The same division without the floor at zero, so a negative figure keeps its sign: -500 gives -5.
std::string Valor100SemRegra(const std::string& texto) { return FloatToStr(StrToFloat(Trim(texto)) / 100); }

// Model 4: a sized buffer and the function that fills it; the printer's
// state text when the return code is not 0.
std::string ConsultaEpson(const std::string& funcao, int tamanho, bool& ok) {
  // Starts as false so that both early returns below count as messages and not as data.
  ok = false;
  auto f = FuncaoModelo<TFnBuffer>(4, funcao);
  if (!f) return "";
  // The library gets a bare pointer and no length, so `tamanho` must cover everything it writes.
  // The buffer is returned at this full size, NUL characters included, which keeps the positions
  // used by Trecho fixed.
  std::string buffer(tamanho, '\0');
  IRetorno = f(buffer.data());
  // The state query is a library call too, and its code replaces the failed one in IRetorno.
  if (IRetorno != 0) return cECF_Retorno_Impressora(4);
  ok = true;
  return buffer;
}

// A counter or serial number: models 1 to 3 by their function and buffer,
// model 4 cut from its buffer; "ERRO" for any other model.
struct TConsultaTexto {
  const char* bematech;
  const char* daruma;       // "Daruma_FI_..." or an index of Daruma_FIMFD_RetornaInformacao
  bool darumaInformacao;
  const char* convecf;
  // Buffer size for models 1 to 3. ConsultaTexto returns that buffer whole, with the blanks the
  // library did not overwrite.
  int tamanho;
  // False makes model 3 stop after the return code without asking for the printer's status; models
  // 1 and 2 ask for it regardless.
  bool convecfComStatus;
  const char* epson;
  // Size of the buffer for model 4, then the first and last character to keep, counted from 1 and
  // both included: 43 and 48 keep six characters.
  int epsonTamanho, epsonInicio, epsonFim;
};

// Picks and calls the function here but leaves the verdict on the return code to Consulta, or to
// ConsultaEpson for model 4. The code stays in a local until then, so a model without a function
// gives "ERRO" and leaves IRetorno as it was.
std::string ConsultaTexto(int modelo, const TConsultaTexto& c) {
  bool ok = false;
  if (modelo == 4) {
    // Looked up here although ConsultaEpson does so again: that one answers a missing function
    // with an empty text, while this routine promises "ERRO".
    if (!FuncaoModelo<TFnBuffer>(4, c.epson)) return "ERRO";
    const std::string r = ConsultaEpson(c.epson, c.epsonTamanho, ok);
    // The positions apply to data alone; a message is passed on uncut.
    return ok ? Trecho(r, c.epsonInicio, c.epsonFim) : r;
  }
  std::string buffer = Brancos(c.tamanho);
  int retorno = 0;
  if (modelo == 1) {
    auto f = FuncaoModelo<TFnBuffer>(1, c.bematech);
    if (!f) return "ERRO";
    retorno = f(buffer.data());
  } else if (modelo == 2 && c.darumaInformacao) {
    // One function serves many queries of model 2, and the index in c.daruma selects the data it
    // puts in the buffer.
    auto f = FuncaoModelo<TFnIndiceBuffer>(2, "Daruma_FIMFD_RetornaInformacao");
    if (!f) return "ERRO";
    retorno = f(c.daruma, buffer.data());
  } else if (modelo == 2) {
    auto f = FuncaoModelo<TFnBuffer>(2, c.daruma);
    if (!f) return "ERRO";
    retorno = f(buffer.data());
  } else if (modelo == 3) {
    auto f = FuncaoModelo<TFnBuffer>(3, c.convecf);
    if (!f) return "ERRO";
    retorno = f(buffer.data());
  } else {
    return "ERRO";
  }
  return Consulta(modelo, retorno, buffer, ok, modelo != 3 || c.convecfComStatus);
}

// A buffer of models 1 to 3 filled by the model's function (Daruma through
// RetornaInformacao with its index); nullopt-like `existe` false when the
// library cannot answer.
bool Preenche(int modelo, const std::string& funcao, const char* indiceDaruma, std::string& buffer) {
  // `funcao` is ignored for model 2, so a caller may pass it empty; the index alone chooses the
  // data. For the other models it is the index that goes unused.
  if (modelo == 2) {
    auto f = FuncaoModelo<TFnIndiceBuffer>(2, "Daruma_FIMFD_RetornaInformacao");
    if (!f) return false;
    IRetorno = f(indiceDaruma, buffer.data());
    return true;
  }
  // `funcao` comes without its prefix: DadosUltimaReducaoMFD for model 3 is looked up as
  // ECF_DadosUltimaReducaoMFD.
  auto f = FuncaoModelo<TFnBuffer>(modelo, Prefixo(modelo) + funcao);
  if (!f) return false;
  IRetorno = f(buffer.data());
  // True says that the function was called, not that it worked. The caller has to run Verifica
  // before reading the buffer.
  return true;
}

// ------------------------------------------------------------ messages

const std::map<int, std::string>& MensagensBematech() {
  // Holds the codes that count as failures. cECF_Analisa_Retorno takes a code without an entry as
  // "OK", so 1 passes, and a further failure code needs an entry here to be noticed.
  static const std::map<int, std::string> m = {
      {0, "Erro de Comunicação!"},
      {-1, "Erro de Execução na Função. Verifique!"},
      {-2, "Parâmetro Inválido!"},
      {-3, "Alíquota não programada!"},
      {-4, "Arquivo BemaFI32.INI não encontrado. Verifique!"},
      {-5, "Erro ao Abrir a Porta de Comunicação!"},
      {-6, "Impressora Desligada ou Desconectada!"},
      {-7, "Banco Não Cadastrado no Arquivo BemaFI32.ini!"},
      {-8, "Erro ao Criar ou Gravar no Arquivo Retorno.txt ou Status.txt!"},
      {-18, "Não foi possível abrir arquivo INTPOS.001"},
      {-19, "Parâmetro diferentes!"},
      {-20, "Transação cancelada pelo Operador!"},
      {-21, "A Transação não foi aprovada!"},
      {-22, "Não foi possível terminar a Impressão!"},
      {-23, "Não foi possível terminar a Operação!"},
      {-24, "Forma de pagamento não programada."},
      {-25, "Totalizador não fiscal não programado."},
      {-26, "Transação já Efetuada!"},
      {-28, "Não há Informações para serem Impressas!"}};
  return m;
}

const std::map<int, std::string>& MensagensConvecf() {
  // Copied from the table of model 1 once, on first use, with three texts replaced. A message
  // added or changed there shows up for model 3 too, unless its code is -4, -22 or -23.
  static const std::map<int, std::string> m = [] {
    std::map<int, std::string> r = MensagensBematech();
    r[-4] = "Arquivo INI não encontrado. Verifique!";
    r[-22] = "Não foi possível terminal a Impressão!";
    r[-23] = "Não foi possível terminal a Operação!";
    return r;
  }();
  return m;
}

const std::map<std::string, std::string>& MensagensDaruma() {
  // The keys are text, so a leading zero counts: 04 is found and 4 is not. Some have two digits
  // and others three, which is why the caller trims the buffer before looking them up.
  static const std::map<std::string, std::string> m = {
      {"00", "IF em modo Manutenção. Foi ligada sem o Jumper de Operação."},
      {"01", "Método disponível somente em modo Manutenção."},
      {"02", "Erro durante a gravação da Memória Fiscal."},
      {"03", "Memória Fiscal esgotada."},
      {"04", "Erro no relógio interno da IF."},
      {"05", "Falha mecânica na IF."},
      {"06", "Erro durante a leitura da Memória Fiscal."},
      {"07", "Metodo permitido apenas em modo fiscal (IF sem jmper)."},
      {"10", "Documento sendo emitido."},
      {"11", "Documento não foi aberto."},
      {"12", "Não existe documento a cancelar."},
      {"13", "Dígito não numérico não esperado, foi encontrado nos Parâmetros do Método."},
      {"14", "Não há mais memória disponível para esta operação."},
      {"15", "Item a cancelar não foi encontrado."},
      {"16", "Erro de sintaxe no método."},
      {"17", "\"Estouro\" de capacidade numérica (overflow)."},
      {"18", "Selecionado totalizador tributado com alíquota de imposto não definida."},
      {"19", "Memória Fiscal vazia."},
      {"20", "Não existem campos que requerem atualização."},
      {"22", "Cupom de Redução Z já foi emitido. IF inoperante até 0:00h do próximo dia."},
      {"23", "Redução Z do período anterior ainda pendente. IF inoperante."},
      {"24", "Valor de desconto ou acréscimo inválido (limitado a 100%)."},
      {"25", "Caráctere inválido foi encontrado nos Parâmetros do Métodos."},
      {"26", "Médoto não pode ser executado."},
      {"27", "Nenhum periférico conectado a interface auxiliar."},
      {"28", "Foi encontrado um campo em zero."},
      {"29", "Documento anterior não foi Cupom Fiscal. Não pode emitir Cupom Adicional."},
      {"30", "Acumulador Não Fiscal selecionado não é válido ou não está disponível."},
      {"31", "Não pode autenticar. Excedeu 4 repetições ou não é permitida nesta fase."},
      {"32", "Cupom adicional inibido por configuração."},
      {"35", "Relógio Interno Inoperante."},
      {"36", "Versão do firmware gravada na Memória Fiscal não é a esperada."},
      {"37", "Alíquota de imposto informada já está carregada na memória."},
      {"38", "Forma de pagamento selecionada não é válida."},
      {"39", "Erro na seqüência de fechamento do Cupom Fiscal."},
      {"40", "IF em Jornada Fiscal. Alteração da configuração não é permitida."},
      {"41", "Data inválida. Data fornecida é inferior à última gravada na Memória Fiscal."},
      {"42", "Leitura X inicial ainda não foi emitida."},
      {"43", "Não pode emitir Comprovante Vinculado."},
      {"44", "Cupom de Orçamento não permitido para este estabelecimento."},
      {"45", "Campo obrigatório em branco."},
      {"48", "Não pode estornar."},
      {"49", "Forma de pagamento indicada não encontrada."},
      {"50", "Fim da bobina de papel."},
      {"51", "Nenhum usuário cadastrado na MF."},
      {"52", "MF não instalada ou não inicializada."},
      {"56", "Documento já aberto."},
      {"61", "Queda de energia durante a emissão de Cupom Fiscal."},
      {"76", "Desconto em ISS não permitido neste ECF (a programação deverá ser feita por meio de intervenção técnica "
             "e caso o Estado permita)."},
      {"75", "Operação com ISS não permitida (se a sua impressora for uma FS600 ou FS2100T, então será preciso ter uma "
             "inscrição municipal gravada em sua impressora para que seja possível programar/utilizar alíquota de "
             "serviço)."},
      {"77", "Acréscimo em IOF inibido."},
      {"80", "Periférico na interface auxiliar não pode ser reconhecido."},
      {"81", "Solicitado preenchimento de cheque de banco desconhecido."},
      {"82", "Solicitado transmissão de mensagem nula pela interface auxiliar."},
      {"83", "Extenso do cheque não cabe no espaço disponível."},
      {"84", "Erro na comunicação com a interface auxiliar."},
      {"85", "Erro no dígito verificador durante comunicação com a PertoCheck."},
      {"86", "Falha na carga de geometria de folha de cheque."},
      {"87", "Parâmetros do Método: invállido para o campo de data do cheque."},
      {"90", "Sequência de validação de número de série inválida."},
      {"180", "Mensagem do aplicativo não programada. (Esta mensagem não é opcional e sim uma exigência da legislação "
              "e deverá ser programada para que o ECF seja liberado para a emissão de documentos fiscais."},
      {"181", "Não é possivel realizar Redução Z entre 00:00am e 02:00am (Meia Noite e Duas da Manhã) nesta versão de "
              "firmware da FS600 (está limitação existe nas versões 1.1 pra baixo."},
      {"999", "Impressora Fiscal não responde. Verifique se está ligada ou o cabo está conectado corretamente."}};
  return m;
}

const std::map<std::string, std::string>& MensagensEpson() {
  // The keys are compared as text, so letters must be capitals: 020A is found and 020a is not.
  // Code 0000 has a text of its own and does not read as "OK".
  static const std::map<std::string, std::string> m = {
      {"0000", "Resultado sem erro."}, {"0001", "Erro interno."}, {"0002", "Erro de iniciação do equipamento."},
      {"0003", "Erro de processo interno."},
      {"0101", "Comando inválido para o estado atual."}, {"0102", "Comando inválido para o documento atual."},
      {"0106", "Comando aceito apenas fora de intervenção."}, {"0107", "Comando aceito apenas dentro de intervenção."},
      {"0108", "Comando inválido durante processo de scan."}, {"0109", "Excesso de intervenções."},
      {"0201", "Comando com frame inválido."}, {"0202", "Comando inválido."}, {"0203", "Campos em excesso."},
      {"0204", "Campos em falta."}, {"0205", "Campo não opcional."}, {"0206", "Campo alfanumérico inválido."},
      {"0207", "Campo alfabético inválido."}, {"0208", "Campo numérico inválido."},
      {"0209", "Campo binário inválido."}, {"020A", "Campo imprimível inválido."},
      {"020B", "Campo hexadecimal inválido."}, {"020C", "Campo data inválido."}, {"020D", "Campo hora inválido."},
      {"020E", "Campo com atributos de impressão inválidos."}, {"020F", "Campo booleano inválido."},
      {"0210", "Campo com tamanho inválido."}, {"0211", "Extensão de comando inválida."},
      {"0212", "Código de barra não permitido."}, {"0213", "Atributos de impressão não permitidos."},
      {"0214", "Atributos de impressão inválidos."}, {"0215", "Código de barras incorretamente definido."},
      {"0217", "Comando invalido para a porta selecionada."},
      {"0301", "Erro de hardware."}, {"0302", "Impressora não está pronta."}, {"0303", "Erro de Impressão."},
      {"0304", "Falta de papel."}, {"0305", "Pouco papel disponível."},
      {"0306", "Erro em carga ou expulsão do papel."}, {"0307", "Característica não suportada pela impressora."},
      {"0308", "Erro de display."}, {"0309", "Seqüência de scan inválida."},
      {"030E", "Erro de leitura do microcódigo."},
      {"0401", "Número de série inválido."}, {"0402", "Requer dados de fiscalização já configurados."},
      {"0501", "Data / Hora não configurada."}, {"0502", "Data inválida."}, {"0503", "Data em intervalo inválido."},
      {"0504", "Nome operador inválido."}, {"0505", "Número de caixa inválido."},
      {"0508", "Dados de Cabeçalho ou rodapé inválidos."}, {"0509", "Excesso de fiscalização."},
      {"050D", "Meio de pagamento já definido."}, {"050E", "Meio de pagamento inválido."},
      {"050F", "Descrição do meio de pagamento inválido."}, {"0510", "Valor máximo de desconto inválido."},
      {"0513", "Logotipo do usuário inválido."}, {"0514", "Seqüência de logotipo inválido."},
      {"0515", "Configuração de display inválida."}, {"0516", "Dados do MICR inválidos."},
      {"0517", "Campo de endereço inválido."}, {"0518", "Nome da loja não definido."},
      {"0519", "Dados fiscais não definidos."}, {"051D", "Senha de fiscalização inválida."},
      {"051E", "Último documento deve ser uma redução Z."},
      {"051F", "Símbolo da moeda igual ao atualmente cadastrado."},
      {"0520", "Identificação da alíquota não cadastrada."}, {"0521", "Alíquota não cadastrada."},
      {"0601", "Memória de Fita-detalhe esgotada."},
      {"0605", "Número de série invalido para a Memória de Fita-detalhe."},
      {"0606", "Memória de Fita-detalhe não iniciada."}, {"0607", "Memória de Fita-detalhe não pode estar iniciada."},
      {"0608", "Número de série da Memória de Fita-detalhe não confere."},
      {"0609", "Erro Interno na Memória de Fita-detalhe."},
      {"0701", "Valor inválido para o número do registro."}, {"0702", "Valor inválido para o número do item."},
      {"0703", "Intervalo inválido para a leitura da MFD."}, {"0704", "Número de usuário inválido para MFD."},
      {"0801", "Comando inválido com jornada fiscal fechada."}, {"0802", "Comando inválido com jornada fiscal aberta."},
      {"0803", "Memória Fiscal esgotada."}, {"0804", "Jornada fiscal deve ser fechada."},
      {"0805", "Não há meios de pagamento definidos."},
      {"0806", "Excesso de meios de pagamento utilizados na jornada fiscal."},
      {"0807", "Jornada fiscal sem movimento de vendas."}, {"0808", "Intervalo de jornada fiscal inválido."},
      {"0809", "Existem mais dados para serem lidos."}, {"080D", "Limite máximo do período fiscal atingido."},
      {"080E", "Limite máximo do período fiscal não atingido."}, {"080F", "Abertura da jornada fiscal não permitida."},
      {"0901", "Valor muito grande."}, {"0902", "Valor muito pequeno."}, {"0903", "Itens em excesso."},
      {"0904", "Alíquotas em excesso."}, {"0905", "Desconto ou acréscimos em excesso."},
      {"0906", "Meios de pagamento em excesso."}, {"0907", "Item não encontrado."},
      {"0908", "Meio de pagamento não encontrado."}, {"0909", "Total nulo."}, {"090F", "Alíquota não encontrada."},
      {"0910", "Alíquota inválida."}, {"0911", "Excesso de meios de pagamento com CDC."},
      {"0912", "Meio de pagamento com CDC já emitido."}, {"0913", "Meio de pagamento com CDC ainda não emitido."},
      {"0914", "Leitura da Memória Fiscal – intervalo CRZ inválido."},
      {"0915", "Leitura da Memória Fiscal – intervalo de data inválido."},
      {"0A01", "Operação não permitida após desconto / acréscimo."},
      {"0A02", "Operação não permitida após registro de pagamentos."}, {"0A03", "Tipo de item inválido."},
      {"0A04", "Linha de descrição em branco."}, {"0A05", "Quantidade muito pequena."},
      {"0A06", "Quantidade muito grande."}, {"0A07", "Total do item com valor muito alto."},
      {"0A08", "Operação não permitida antes do registro de pagamentos."},
      {"0A09", "Registro de pagamento incompleto."}, {"0A0A", "Registro de pagamento finalizado."},
      {"0A0B", "Valor pago inválido."}, {"0A0C", "Valor de desconto ou acréscimo não permitido."},
      {"0A0E", "Valor não pode ser zero."}, {"0A0F", "Operação não permitida antes do registro de itens."},
      {"0A11", "Cancelamento de desconto e acréscimo somente para item atual."},
      {"0A12", "Não foi possível cancelar último Cupom Fiscal."}, {"0A13", "Último Cupom Fiscal não encontrado."},
      {"0A14", "Último Comprovante Não-Fiscal não encontrado."}, {"0A15", "Cancelamento de CDC necessária."},
      {"0A16", "Número de item em Cupom Fiscal inválido."},
      {"0A17", "Operação somente permitida após subtotalização."},
      {"0A18", "Operação somente permitida durante a venda de itens."},
      {"0A19", "Operação não permitida em item com desconto ou acréscimo."},
      {"0A1A", "Dígitos de quantidade inválidos."}, {"0A1B", "Dígitos de valor unitário inválido."},
      {"0A1C", "Não há desconto ou acréscimo a cancelar."}, {"0A1D", "Não há item para cancelar."},
      {"0A1E", "Desconto ou acréscimo somente no item atual."}, {"0A1F", "Desconto ou acréscimo já efetuado."},
      {"0A20", "Desconto ou acréscimo nulo não permitido."}, {"0A21", "Valor unitário inválido."},
      {"0A22", "Quantidade inválida."}, {"0A23", "Código de item inválido."}, {"0A24", "Descrição inválida."},
      {"0A25", "Operação de desconto ou acréscimo não permitida."}, {"0A26", "Mensagem promocional já impressa."},
      {"0A27", "Linhas adicionais não podem ser impressas."}, {"0A28", "Dados do consumidor já impresso."},
      {"0A29", "Dados do consumidor somente no fim do documento."},
      {"0A2A", "Dados do consumidor somente no inicio do documento."}, {"0A2B", "Comando Inválido para o item."},
      {"0E01", "Número de linhas em documento excedido."}, {"0E02", "Número do relatório inválido."},
      {"0E03", "Operação não permitida após registro de itens."},
      {"0E04", "Registro de valor nulo não permitido."}, {"0E05", "Não há desconto a cancelar."},
      {"0E06", "Não há acréscimo a cancelar."}, {"0E07", "Operação somente permitida após subtotalização."},
      {"0E08", "Operação somente permitida durante registro de itens."}, {"0E09", "Operação não-fiscal inválida."},
      {"0E0A", "Último comprovante Não-Fiscal não encontrado."}, {"0E0B", "Meio de pagamento não encontrado."},
      {"0E0C", "Não foi possível imprimir nova via."}, {"0E0D", "Não foi possível realizar reimpressão."},
      {"0E0E", "Não foi possível imprimir nova parcela."}, {"0E0F", "Não há mais parcelas a imprimir."},
      {"0E10", "Registro de item Não-Fiscal inválido."}, {"0E11", "Desconto ou acréscimo já efetuado."},
      {"0E12", "Valor de desconto ou acréscimo inválido."}, {"0E13", "Não foi possível cancelar o item."},
      {"0E14", "Itens em excesso."}, {"0E15", "Operação Não-Fiscal não cadastrada."},
      {"0E16", "Excesso de relatórios / operações não-fiscais cadastradas."}, {"0E17", "Relatório não encontrado."},
      {"0E18", "Comando não permitido."},
      {"0E19", "Comando não permitido em operações não-fiscais para movimento de monetário."},
      {"0E1A", "Comando permitido apenas em operações não-fiscais para movimento de monetário."},
      {"0E1B", "Número de parcelas inválido para a emissão de CCD."}, {"0E1C", "Operação não fiscal já cadastrada."},
      {"0E1D", "Relatório gerencial já cadastrado."}, {"0E1E", "Relatório Gerencial Inválido."},
      {"3001", "Configuração de cheque não registrada."}, {"3002", "Configuração de cheque não encontrada."},
      {"3003", "Valor do cheque já impresso."}, {"3004", "Nominal ao cheque já impresso."},
      {"3005", "Linhas adicionais no cheque já impresso."}, {"3006", "Autenticação já impressa."},
      {"3007", "Número máximo de autenticações já impresso."}, {"300A", "Número de área de recorte inválido."},
      {"300B", "Scanner não preparado."}, {"300C", "Qualidade de Logotipo não suportada pela impressora."},
      {"500C", "Número máximo de meios de pagamento já definidos."},
      {"510A", "Número seqüencial do ECF inválido."},
      {"510B", "Simbologia do GT inválida, devem ser todos diferentes."}, {"510C", "Número de CNPJ inválido."},
      {"800A", "Não existem mais dados para serem lidos."}, {"800B", "Não pode abrir jornada fiscal."},
      {"800C", "Não pode fechar jornada fiscal."},
      {"900C", "Tipo de pagamento não definido."}};
  return m;
}

// A hexadecimal field of the Epson state; a field that is not one raises
// the conversion error.
int Hexa(const std::string& campo) {
  const std::string t = Trim(campo);
  // The whole field is tested first because std::stol would stop at the first bad character and
  // return the part before it: 12G4 would pass as 0x12.
  if (t.empty() || !StrIsHexa(t)) throw EConvertError("'" + campo + "' não é um valor hexadecimal válido");
  // The fields read here have four digits and reach 65535 at most, so the cast to int loses
  // nothing and 8000 becomes 32768, not a negative number.
  return static_cast<int>(std::stol(t, nullptr, 16));
}

// Reads a 20-character answer as fixed fields and joins the texts they call for, with no
// separator. In 00000000000800800304 the first fields add nothing, printer field 0008 adds
// "Impressora sem papel.", fiscal field 0080 adds nothing and code 0304 adds "Falta de papel."
std::string EstadoEpson() {
  auto f = FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_Estado_Impressora");
  if (!f) return "";
  std::string buffer = Brancos(20);
  IRetorno = f(buffer.data());
  // Answers a plain "ERRO" and must not call cECF_Analisa_Retorno, which for model 4 and a code
  // other than 0 comes straight back to this function.
  if (IRetorno != 0) return "ERRO";
  std::string r;
  // This field is decimal, unlike the hexadecimal ones that follow. Characters 3 and 4 of the
  // answer are not read.
  switch (StrToInt(Trim(Trecho(buffer, 1, 2)))) {
    case 1: r += "Campo deve ser um ponteiro para string."; break;
    case 2: r += "String com data inválida."; break;
    case 3: r += "String com hora inválida."; break;
    case 4: r += "String não está vazia ou contém data inválida."; break;
    case 5: r += "String não está vazia ou contém hora inválida."; break;
    case 6: r += "String não pode ser vazia."; break;
    default: break;
  }
  // The case labels are decimal but the field is hexadecimal, so it is 0010 in the answer that
  // reaches case 16.
  switch (Hexa(Trecho(buffer, 5, 8))) {
    case 0: break;
    case 1: r += "Porta já está aberta."; break;
    case 2: r += "Porta usada por outra aplicação."; break;
    case 4: r += "Número de porta inválido."; break;
    case 5: r += "Velocidade inválida."; break;
    case 16: r += "String não está vazia ou contém hora inválida."; break;
    default: r += "Erro interno da biblioteca."; break;
  }
  // A set of flags, so one answer can add several texts: A000 is 0x8000 plus 0x2000 and reports
  // the printer as off and its upper cover as open.
  const int impressora = Hexa(Trecho(buffer, 9, 12));
  const std::pair<int, const char*> bits[] = {{0x8000, "Impressora Desligada."}, {0x4000, "Erro de impressão."},
                                              {0x2000, "Tampa superior aberta."}, {0x1000, "Gaveta Aberta."},
                                              {0x0080, "Aguardando inserção do papel."},
                                              {0x0008, "Impressora sem papel."}, {0x0002, "Impressora sem papel."}};
  for (const auto& [bit, msg] : bits)
    if (impressora & bit) r += msg;
  const int fiscal = Hexa(Trecho(buffer, 13, 16));
  // The two bits together have a meaning of their own, so the pair is tested first. With the
  // single tests in front, 0C00 would be reported as a full memory instead of a read or write
  // error.
  if ((fiscal & 0x0800) && (fiscal & 0x0400))
    r += "Erro de leitura/escrita da Memória Fiscal.";
  else if (fiscal & 0x0800)
    r += "Memória Fiscal cheia.";
  else if (fiscal & 0x0400)
    r += "Memória Fiscal em esgotamento.";
  // Takes out the bits 0x8000, 0x4000, 0x0800 and 0x0400 and asks whether anything from 0x0080
  // upwards is left. 0480 leaves 0x0080 and adds nothing; 0405 leaves 5 and reports the sales
  // period as closed.
  if ((fiscal & ~(0x8000 | 0x4000 | 0x0800 | 0x0400)) < 0x0080) r += "Período de vendas fechado.";
  const std::string codigo = UpperCase(Trecho(buffer, 17, 20));
  const auto it = MensagensEpson().find(codigo);
  r += it != MensagensEpson().end() ? it->second : "Erro desconhecido.";
  return r;
}

std::string StatusBematech(int modelo) {
  auto f = FuncaoModelo<TFnStatus>(modelo, Prefixo(modelo) + "RetornoImpressora");
  if (!f) return "";
  // Cleared first, so that values the call does not write cannot pass for an answer left by the
  // previous query.
  iACK = iST1 = iST2 = 0;
  IRetorno = f(&iACK, &iST1, &iST2);
  if (iACK == 21) return "A Impressora retornou NAK. O programa será abortado!";
  if (iACK != 6) return "OK";
  // Bit 64 is listed without a text, so it does not count as a problem: iST1 at 64 alone adds
  // nothing, while 66, which is 64 plus 2, adds "Cupom Aberto".
  static const std::pair<int, const char*> st1[] = {
      {128, "Fim do Papel!"},       {64, nullptr},  {32, "Erro no relógio!"},    {16, "Impressora em ERRO!"},
      {8, "CMD não iniciado com ESC!"}, {4, "Comando Inexistente!"}, {2, "Cupom Aberto"},
      {1, "Nº de Parâmetros Inválidos!"}};
  static const std::pair<int, const char*> st2[] = {
      {128, "Tipo de Parâmetro Inválido!"}, {64, "Memória Fiscal Lotada."}, {32, "CMOS não Volátil!"},
      {16, "Alíquota Não Programada."},     {8, "Alíquotas lotadas."},      {4, "Cancelamento não Permitido."},
      {2, "CGC/IE não Programados."},       {1, "Comando não Executado."}};
  // The texts follow the order of the tables, iST1 before iST2, with a blank in front of each.
  // iST1 at 2 and iST2 at 1 give " Cupom Aberto Comando não Executado.", leading blank included.
  std::string r;
  for (const auto& [bit, msg] : st1)
    if ((iST1 & bit) && msg) r += std::string(" ") + msg;
  for (const auto& [bit, msg] : st2)
    if (iST2 & bit) r += std::string(" ") + msg;
  return r.empty() ? "OK" : r;
}

// Judges the printer by its extended error code alone. The status call fills iACK, iST1 and iST2,
// but its return code is replaced in IRetorno by that of the second call. An error code without an
// entry in the table is taken as "OK".
std::string StatusDaruma() {
  auto status = FuncaoModelo<TFnStatus>(2, "Daruma_FI_RetornoImpressora");
  auto erro = FuncaoModelo<TFnBuffer>(2, "Daruma_FI_RetornaErroExtendido");
  // Both functions are required before either is called, so a library with just one of them leaves
  // the shared variables as they were.
  if (!status || !erro) return "";
  iACK = iST1 = iST2 = 0;
  IRetorno = status(&iACK, &iST1, &iST2);
  std::string buffer = Brancos(4);
  IRetorno = erro(buffer.data());
  // A two-digit code such as 22 leaves two blanks in the buffer and would not match its key
  // untrimmed.
  const auto it = MensagensDaruma().find(Trim(buffer));
  return it != MensagensDaruma().end() ? it->second : "OK";
}

// A line of a management report, models 1 to 3.
std::string LinhaGerencial(int modelo, const std::string& linha) {
  auto f = FuncaoModelo<TFnTexto>(modelo, Prefixo(modelo) + "RelatorioGerencial");
  if (!f) return "ERRO";
  // Model 1 gets a line break at the end, the other two do not. The conversion comes last, so the
  // whole text goes over in the 8-bit characters the library takes.
  const AnsiString texto = Utf8ToAnsi(modelo == 1 ? linha + "\n" : linha);
  IRetorno = f(texto.c_str());
  ecfMSG = cECF_Analisa_Retorno(modelo);
  // A good return code is not the last word: the answer is then the printer's status, which can be
  // a warning text although the call itself succeeded.
  return ecfMSG != "OK" ? ecfMSG : cECF_Retorno_Impressora(modelo);
}

// The counterpart of LinhaGerencial for model 4. The return code settles the matter here, and the
// printer's state is read only when that code is not 0.
std::string LinhaEpson(const std::string& linha) {
  auto f = FuncaoModelo<TFnTexto>(4, "EPSON_NaoFiscal_Imprimir_LinhaEX");
  if (!f) return "ERRO";
  IRetorno = f(Utf8ToAnsi(linha).c_str());
  return IRetorno == 0 ? "OK" : cECF_Analisa_Retorno(4);
}

// "ddmmyy" and "hhnnss" as "dd/mm/20yy hh:nn:ss".
std::string DataHoraDe(const std::string& data, const std::string& hora, bool anoCompleto) {
  // With `anoCompleto` the year arrives in four digits and is taken as it stands; otherwise 20
  // goes in front of it. So 05032024 and 050324 both give 05/03/2024, and 142530 gives 14:25:30.
  // Both texts need at least four characters, or substr throws.
  const std::string d = anoCompleto ? data.substr(0, 2) + "/" + data.substr(2, 2) + "/" + data.substr(4)
                                    : data.substr(0, 2) + "/" + data.substr(2, 2) + "/20" + data.substr(4);
  return d + " " + hora.substr(0, 2) + ":" + hora.substr(2, 2) + ":" + hora.substr(4);
}

// Calls a function of the Tec44 library that takes no arguments. If it cannot be found, nothing
// happens and the caller is not told; its return code is dropped too, and IRetorno stays
// untouched.
void Tec44(const std::string& nome) {
  if (auto f = Funcao<TFnNada>(BibliotecasECF.Tec44, nome)) f();
}

}  // namespace

// ============================================================ routines

std::string FormatarValor(Currency valor, int decimais, bool tirarSeparador) {
  // The mask has no grouping, so the decimal separator is the one separator that can turn up. With
  // two decimals 12.5 becomes 12.50, or 1250 when `tirarSeparador` is set.
  std::string mascara = "########0.";
  if (decimais > 0) mascara += std::string(decimais, '0');
  std::string texto = FormatFloat(mascara, valor.ToDouble());
  // With no decimals the mask still ends in its point, so the separator is removed in that case
  // whether or not the caller asked. A negative `decimais` behaves like 0.
  if (decimais <= 0 || tirarSeparador) {
    // The mask is written with a point whatever the settings say, but the text carries the
    // separator of the settings, so that is the one to look for.
    const size_t p = texto.find(FormatSettings.DecimalSeparator);
    if (p != std::string::npos) texto.erase(p, 1);
  }
  return texto;
}

// Explains the code last stored in IRetorno, so it has to run before another library call changes
// it. Success differs by model: 1 for model 2, 0 for model 4, and for models 1 and 3 any code
// without a message, their 0 being a communication error. A failure of model 4 is explained by a
// fresh query of the printer's state.
std::string cECF_Analisa_Retorno(int modelo) {
  switch (modelo) {
    case 1:
    case 3: {
      const auto& m = modelo == 1 ? MensagensBematech() : MensagensConvecf();
      const auto it = m.find(IRetorno);
      return it != m.end() ? it->second : "OK";
    }
    case 2: return IRetorno == 1 ? "OK" : "Erro de Comunicação!";
    case 4: return IRetorno == 0 ? "OK" : cECF_Retorno_Impressora(4);
  }
  return "";
}

// Asks the printer itself, with library calls that change IRetorno. Models 1 to 3 can answer "OK";
// model 4 describes its state in words even when its code is 0000, so the routines here turn to it
// for model 4 only after a failure.
std::string cECF_Retorno_Impressora(int modelo) {
  switch (modelo) {
    case 1:
    case 3: return StatusBematech(modelo);
    case 2: return StatusDaruma();
    case 4: return EstadoEpson();
  }
  return "";
}

// Models 1 and 2 answer "OK" without calling their library.
std::string cECF_Fecha(int modelo) {
  switch (modelo) {
    case 1:
    case 2: return "OK";
    case 3:
      if (auto f = FuncaoModelo<TFnNada>(3, "ECF_FechaPortaSerial")) IRetorno = f();
      return "ERRO";
    case 4:
      if (auto f = FuncaoModelo<TFnNada>(4, "EPSON_Serial_Fechar_Porta")) {
        IRetorno = f();
        return cECF_Analisa_Retorno(4);
      }
      // Reached when the library has no such function; the answer is then the "ERRO" below.
      break;
  }
  return "ERRO";
}

// Model 4 takes its own path, so the last four values given to ConsultaTexto stay empty. Its
// function is looked up first because EPSON_NumeroSerie answers a missing one with an empty text
// instead of "ERRO". For model 1 the text has to be cut, as the 20-character string would
// otherwise carry the NUL and what follows it.
std::string cECF_Numero_Serie(int modelo) {
  if (modelo == 4) return FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_Dados_Impressora") ? EPSON_NumeroSerie() : "ERRO";
  std::string r = ConsultaTexto(modelo, {"Bematech_FI_NumeroSerieMFD", "78", true, "ECF_NumeroSerieMFD", 20, true,
                                         "", 0, 0, 0});
  // Bematech ends its text with a NUL character.
  if (modelo == 1 && r.find('\0') != std::string::npos) r.erase(r.find('\0'));
  return r;
}

// Model 4 delivers its counters in one answer of 84 characters, and this routine and the three
// after it differ in the part they cut out: 1 to 6, 43 to 48, 37 to 42 and 19 to 24. The buffer
// size has to stay the same in all four.
std::string cECF_Numero_Cupom(int modelo) {
  return ConsultaTexto(modelo, {"Bematech_FI_NumeroCupom", "Daruma_FI_NumeroCupom", false, "ECF_NumeroCupom", 6,
                                true, "EPSON_Obter_Contadores", 84, 1, 6});
}

// The second false leaves out the status query for model 3, so its return code alone decides
// whether the counter is returned.
std::string cECF_Numero_Contador_Cupom(int modelo) {
  return ConsultaTexto(modelo, {"Bematech_FI_ContadorCupomFiscalMFD", "30", true, "ECF_ContadorCupomFiscalMFD", 6,
                                false, "EPSON_Obter_Contadores", 84, 43, 48});
}

// For model 2 the text 33 is the index passed to the information function, while the number 6 is
// the buffer size shared by models 1 to 3.
std::string cECF_Numero_Contador_Relatorio_Gerencial(int modelo) {
  return ConsultaTexto(modelo, {"Bematech_FI_ContadorRelatoriosGerenciaisMFD", "33", true,
                                "ECF_ContadorRelatoriosGerenciaisMFD", 6, true, "EPSON_Obter_Contadores", 84, 37, 42});
}

std::string cECF_Numero_Contador_Operacao_NF(int modelo) {
  return ConsultaTexto(modelo, {"Bematech_FI_NumeroOperacoesNaoFiscais", "28", true, "ECF_NumeroOperacoesNaoFiscais", 6,
                                true, "EPSON_Obter_Contadores", 84, 19, 24});
}

std::string cECF_Data_Hora(int modelo) {
  // When the hook is unset or reports no fiscal printer, the computer's clock answers and `modelo`
  // is not looked at. The hook has to be tested before it is called.
  if (!ECFImpressoraFiscal || !ECFImpressoraFiscal()) {
    const TDateTime agora = Now();
    return DateToStr(agora) + " " + TimeToStr(agora);
  }
  if (modelo >= 1 && modelo <= 3) {
    auto f = FuncaoModelo<TFnBuffer2>(modelo, Prefixo(modelo) + "DataHoraImpressora");
    if (!f) return "ERRO";
    std::string data = Brancos(6), hora = Brancos(6);
    IRetorno = f(data.data(), hora.data());
    const std::string erro = Verifica(modelo);
    return erro.empty() ? DataHoraDe(data, hora, false) : erro;
  }
  if (modelo == 4) {
    if (!FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_Hora_Relogio")) return "ERRO";
    bool ok = false;
    const std::string r = ConsultaEpson("EPSON_Obter_Hora_Relogio", 14, ok);
    // Date and time arrive as one text: 05032024142530 splits into 05032024 and 142530. A message
    // goes out unsplit.
    return ok ? DataHoraDe(r.substr(0, 8), r.substr(8, 6), true) : r;
  }
  return "ERRO";
}

std::string cECF_Cupom_Fiscal_Aberto(int modelo) {
  switch (modelo) {
    case 1: {
      auto f = FuncaoModelo<TFnInteiro>(1, "Bematech_FI_FlagsFiscais");
      if (!f) return "";
      int flags = 0;
      IRetorno = f(&flags);
      const std::string erro = Verifica(1);
      if (!erro.empty()) return erro;
      // Bits 8 to 128 are masked out and what remains must be exactly 1. Flags of 33, which is 32
      // plus 1, leave 1 and give "SIM"; flags of 3 leave 3 and give "NAO".
      return (flags & ~(128 | 64 | 32 | 16 | 8)) == 1 ? "SIM" : "NAO";
    }
    case 2:
    case 3: {
      auto f = FuncaoModelo<TFnBuffer>(modelo, Prefixo(modelo) + "StatusCupomFiscal");
      if (!f) return "";
      std::string buffer = Brancos(2);
      IRetorno = f(buffer.data());
      // Model 2 must also report a good status, while model 3 is judged by its return code alone.
      const std::string erro = Verifica(modelo, modelo == 2);
      if (!erro.empty()) return erro;
      return buffer[0] == '1' ? "SIM" : "NAO";
    }
    case 4:
      // Tells a missing function, answered with an empty text, from a coupon that is not open:
      // EPSON_CupomFiscalAberto returns false for both.
      if (!FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_Estado_Cupom")) return "";
      return EPSON_CupomFiscalAberto() ? "SIM" : "NAO";
  }
  return "";
}

std::string cECF_Grande_Total(int modelo) {
  if (modelo == 4) {
    auto f = FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_GT");
    if (!f) return "";
    std::string buffer(18, '\0');
    IRetorno = f(buffer.data());
    if (IRetorno != 0) return "ERRO";
    // c_str() makes the text end at the first NUL, so the unused end of the buffer does not reach
    // the number conversion.
    return Valor100(buffer.c_str());
  }
  if (modelo < 1 || modelo > 3) return "";
  auto f = FuncaoModelo<TFnBuffer>(modelo, Prefixo(modelo) + "GrandeTotal");
  if (!f) return "";
  std::string buffer = Brancos(18);
  bool ok = false;
  // The library fills the buffer while the arguments are evaluated, and Consulta sees the result
  // because it takes the buffer by reference. By value it could receive a copy made before the
  // call, since the order of evaluation is not fixed.
  const std::string r = Consulta(modelo, f(buffer.data()), buffer, ok);
  return ok ? Valor100(r) : r;
}

std::string cECF_ReducaoZ_Totalizador_Geral(int modelo) {
  if (modelo == 4) {
    if (!FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_Dados_Ultima_RZ")) return "";
    bool ok = false;
    const std::string r = ConsultaEpson("EPSON_Obter_Dados_Ultima_RZ", 1167, ok);
    // The figure takes up 18 characters, 87 to 104, of the long answer. Zero needs no special
    // rule, as dividing it still gives 0.
    return ok ? Valor100SemRegra(Trecho(r, 87, 104)) : r;
  }
  if (modelo < 1 || modelo > 3) return "";
  // The size depends on the model because the library writes without being told how much room
  // there is.
  std::string buffer = Brancos(modelo == 2 ? 1164 : 1278);
  if (!Preenche(modelo, "DadosUltimaReducaoMFD", "140", buffer)) return "";
  const std::string erro = Verifica(modelo);
  if (!erro.empty()) return erro;
  if (modelo == 2) return Valor100(Trecho(buffer, 9, 26));
  // The positions count digits alone, since OnlyNumber has already removed everything else. With
  // the separators left in, 301 would point to another place.
  return Valor100(Trecho(OnlyNumber(buffer), 301, 318));
}

// Reaches the figure in three ways: model 4 has a function for it, model 2 needs the difference of
// two fields, and models 1 and 3 have the library write a text file that is then searched.
std::string cECF_ReducaoZ_Venda_Bruta(int modelo) {
  if (modelo == 4) {
    auto f = FuncaoModelo<TFnBuffer2>(4, "EPSON_Obter_Venda_Bruta");
    if (!f) return "";
    // The function insists on two buffers; the second figure is not used.
    std::string venda(15, '\0'), outro(15, '\0');
    IRetorno = f(venda.data(), outro.data());
    if (IRetorno != 0) return cECF_Retorno_Impressora(4);
    return Valor100SemRegra(venda.c_str());
  }
  if (modelo == 2) {
    std::string buffer = Brancos(1164);
    if (!Preenche(2, "", "140", buffer)) return "";
    const std::string erro = Verifica(2);
    if (!erro.empty()) return erro;
    // Characters 9 to 26 are the figure cECF_ReducaoZ_Totalizador_Geral reports, and the field
    // after it is subtracted. With 150000 and 120000 the difference is 30000, which the next line
    // turns into 300.
    const std::string figura = FloatToStr(StrToFloat(Trim(Trecho(buffer, 9, 26))) - StrToFloat(Trim(Trecho(buffer, 27, 44))));
    return figura == "0" ? figura : FloatToStr(StrToFloat(figura) / 100);
  }
  if (modelo != 1 && modelo != 3) return "";
  // This function hands back nothing but a code. The data is read from Retorno.txt, so
  // PastaRetorno must name the folder the library writes to.
  auto f = FuncaoModelo<TFnNada>(modelo, Prefixo(modelo) + "MapaResumoMFD");
  if (!f) return "";
  IRetorno = f();
  // Checked before the file is opened, so that a failed call is not answered from a Retorno.txt
  // left by an earlier one.
  const std::string erro = Verifica(modelo);
  if (!erro.empty()) return erro;
  const std::string pasta = PathWithDelim(BibliotecasECF.PastaRetorno);
  const std::string arquivo = pasta + "Retorno.txt";
  if (!FileExists(arquivo))
    return modelo == 1 ? "Arquivo " + arquivo + " não encontrado!" : "Arquivo " + pasta + " Retorno.txt não encontrado!";
  // Stays at 0 when no line matches, so a report without the figure gives "0" and not an error.
  std::string figura = "0";
  TStringList linhas;
  // Converted as a whole before columns are counted. Trecho counts bytes, so an accented letter in
  // front of the figure would count as two.
  linhas.SetText(AnsiToUtf8(ReadFileBytes(arquivo)));
  for (int i = 0; i < linhas.Count(); ++i)
    if (const std::string& linha = linhas[i]; linha.substr(0, 10) == "Venda Brut") {
      // The columns depend on the model. OnlyNumber drops blanks and separators, so 1.234,56
      // becomes 123456 and the division below brings back the two decimals.
      figura = OnlyNumber(modelo == 1 ? Trecho(linha, 34, 49) : Trecho(linha, 45, 60));
      break;
    }
  // Going through a number drops leading zeros, so 0000 becomes 0 and the comparison of texts
  // below works.
  figura = FloatToStr(StrToFloat(figura));
  if (figura != "0") figura = FloatToStr(StrToFloat(figura) / 100);
  return figura;
}

// Models 1 to 3 have no separate opening step here: the first line goes through the same call as
// later ones. Model 4 opens the report first and prints the line only if that succeeded.
std::string cECF_Abre_Gerencial(int modelo, const std::string& linha) {
  if (modelo >= 1 && modelo <= 3) return LinhaGerencial(modelo, linha);
  if (modelo != 4) return "ERRO";
  auto abre = FuncaoModelo<TFnTexto>(4, "EPSON_NaoFiscal_Abrir_Relatorio_Gerencial");
  if (!abre) return "ERRO";
  IRetorno = abre("1");
  if (IRetorno != 0) return cECF_Analisa_Retorno(4);
  return LinhaEpson(linha);
}

// Prints a further line. For model 4 this does not open a report; that is done in
// cECF_Abre_Gerencial.
std::string cECF_Usa_Gerencial(int modelo, const std::string& linha) {
  if (modelo >= 1 && modelo <= 3) return LinhaGerencial(modelo, linha);
  return modelo == 4 ? LinhaEpson(linha) : "ERRO";
}

// Ends the report. Models 1 to 3 answer as they do for a line, with the message of the return code
// or else the printer's status; model 4 is judged by its return code.
std::string cECF_Fecha_Gerencial(int modelo) {
  if (modelo >= 1 && modelo <= 3) {
    auto f = FuncaoModelo<TFnNada>(modelo, Prefixo(modelo) + "FechaRelatorioGerencial");
    if (!f) return "ERRO";
    IRetorno = f();
    ecfMSG = cECF_Analisa_Retorno(modelo);
    return ecfMSG != "OK" ? ecfMSG : cECF_Retorno_Impressora(modelo);
  }
  if (modelo != 4) return "ERRO";
  auto f = FuncaoModelo<TFnLogico>(4, "EPSON_NaoFiscal_Fechar_Relatorio_Gerencial");
  if (!f) return "ERRO";
  IRetorno = f(1);
  return IRetorno == 0 ? "OK" : cECF_Analisa_Retorno(4);
}

// False covers a coupon that is not open, a missing function and a failed query alike. A caller
// that must tell them apart has to look the function up first, as cECF_Cupom_Fiscal_Aberto does.
bool EPSON_CupomFiscalAberto() {
  auto f = FuncaoModelo<TFnBuffer>(4, "EPSON_Obter_Estado_Cupom");
  if (!f) return false;
  std::string buffer(56, '\0');
  IRetorno = f(buffer.data());
  if (IRetorno != 0) {
    // The text is dropped, but the state query behind it still replaces the failed code in
    // IRetorno.
    cECF_Analisa_Retorno(4);
    return false;
  }
  return buffer.substr(0, 2) == "01";
}

// The serial number is the first 20 characters of a 108-character answer, returned with any
// padding. After a failed call the result is the printer's state text instead, and a missing
// function gives an empty one.
std::string EPSON_NumeroSerie() {
  bool ok = false;
  const std::string r = ConsultaEpson("EPSON_Obter_Dados_Impressora", 108, ok);
  return ok ? Trecho(r, 1, 20) : r;
}

// In these five wrappers the quoted text is the name looked up in the library. A misspelt one
// still compiles and turns the call into one that does nothing.
void OpenTec44() { Tec44("OpenTec44"); }
void CloseTec44() { Tec44("CloseTec44"); }
void CarRet() { Tec44("CarRet"); }
void LineFeed() { Tec44("LineFeed"); }
void FormFeed() { Tec44("FormFeed"); }

// The variant of Tec44 for a function that takes a text. The bytes go over as they are, through a
// pointer that belongs to the caller's string.
void DispStr(const std::string& texto) {
  if (auto f = Funcao<TFnTexto>(BibliotecasECF.Tec44, "DispStr")) f(texto.c_str());
}
