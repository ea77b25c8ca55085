/*
 * Holds a start-up copy of the format settings, both as one record and as separate variables,
 * together with the month names and the printer tag tables. The separate variables are copies:
 * changing one later alters neither fmtst nor the process-wide settings. The tag tables come in
 * pairs joined only by position, so entry i of a help list describes entry i of its tag list, and
 * an insertion, removal or reordering has to be made in both.
 */
#include "fiscal/base/VexoConsts.h"

namespace VexoConsts {
// Taken once, as the program starts; read-only afterwards.
TFormatSettings fmtst = FormatSettings;
// This and the variables below are initialised from fmtst, so they must stay after it: variables
// of one source file are initialised in the order of their definitions, not in that of the header.
std::string CurrencyString = fmtst.CurrencyString;
uint8_t CurrencyFormat = fmtst.CurrencyFormat;
uint8_t NegCurrFormat = fmtst.NegCurrFormat;
char ThousandSeparator = fmtst.ThousandSeparator;
char DecimalSeparator = fmtst.DecimalSeparator;
uint8_t CurrencyDecimals = fmtst.CurrencyDecimals;
char DateSeparator = fmtst.DateSeparator;
std::string ShortDateFormat = fmtst.ShortDateFormat;
std::string LongDateFormat = fmtst.LongDateFormat;
char TimeSeparator = fmtst.TimeSeparator;
std::string TimeAMString = fmtst.TimeAMString;
std::string TimePMString = fmtst.TimePMString;
std::string ShortTimeFormat = fmtst.ShortTimeFormat;
std::string LongTimeFormat = fmtst.LongTimeFormat;
uint16_t TwoDigitYearCenturyWindow = fmtst.TwoDigitYearCenturyWindow;
char ListSeparator = fmtst.ListSeparator;
}  // namespace VexoConsts

// The empty entry 0 lets a month number from 1 to 12 be used as the index without subtracting one,
// so month 12 reads the thirteenth entry, "Dezembro".
const std::array<std::string, 13> cMesDescricao = {
    "",      "Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",    "Junho",
    "Julho", "Agosto",  "Setembro",  "Outubro", "Novembro", "Dezembro",
};

// On and off tags alternate, so the pair for an attribute starts at an even index: "<n>" is 4 and
// "</n>" is 5. The last tag, "</fn>", has no opening partner and returns to the normal font.
const std::vector<std::string> cTAGS_CARACTER = {"<e>", "</e>", "<a>", "</a>", "<n>", "</n>", "<s>",
                                                 "</s>", "<c>", "</c>", "<i>", "</i>", "</fn>"};
const std::vector<std::string> cTAGS_CARACTER_HELP = {
    "Liga Expandido",  "Desliga Expandido",  "Liga Altura Dupla", "Desliga Altura Dupla", "Liga Negrito",
    "Desliga Negrito", "Liga Sublinhado",    "Desliga Sublinhado", "Liga Condensado",     "Desliga Condensado",
    "Liga Italico",    "Desliga Italico",    "Fonte Normal"};

// The slash does not mean "off" here: "</fa>" or "</ce>" switches something on by itself. Only
// "<in>" and "</in>" form a pair.
const std::vector<std::string> CTAGS_TIPOFONTE = {"</fa>", "</fb>", "<in>", "</in>", "</ae>", "</ce>", "</ad>"};
const std::vector<std::string> CTAGS_TIPOFONTE_HELP = {
    "Liga Fonte Tipo A (normal)",     "Liga Fonte Tipo B (condensada)", "Liga Fonte Invertida (Fundo Preto)",
    "Desliga Fonte Invertida",        "Liga Alinhamento a Esquerda",    "Liga Alinhamento ao Centro",
    "Liga Alinhamento a Direita"};

const std::vector<std::string> cTAGS_LINHAS = {"</linha_simples>", "</linha_dupla>", "</pular_linhas>"};
const std::vector<std::string> cTAGS_LINHAS_HELP = {"Imprime Linha Simples", "Imprime Linha Dupla",
                                                    "Pula N Linhas de acordo com propriedade do componente"};

// Single commands that enclose no text, each written with a slash and without an opening form.
const std::vector<std::string> cTAGS_FUNCOES = {"</logo>",        "</corte>", "</corte_parcial>", "</corte_total>",
                                                "</abre_gaveta>", "</beep>",  "</zera>",          "</lf>",
                                                "</cr>",          "</reset>"};
const std::vector<std::string> cTAGS_FUNCOES_HELP = {
    "Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)",
    "Efetua Corte, conforme configuração de \"TipoCorte\"",
    "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)",
    "Efetua Corte Total no papel",
    "Aciona a abertura da Gaveta de Dinheiro",
    "Emite um Beep na Impressora (não disponivel em alguns modelos)",
    "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas",
    "Pula para a própxima linha",
    "Retorna para o Inicio da Linha",
    "Reseta as configurações de Fonte Alinhamento"};

// These enclose the text they align, unlike the one-shot "</ad>", "</ae>" and "</ce>" of
// CTAGS_TIPOFONTE. The order differs too, right alignment coming first, so an index from one list
// does not fit the other.
const std::vector<std::string> cTAGS_ALINHAMENTO = {"<ad>", "<ae>", "<ce>"};
const std::vector<std::string> cTAGS_ALINHAMENTO_HELP = {"Texto Alinhado a Direita", "Texto Alinhado a Esquerda",
                                                         "Texto Centralizado"};

// Sixteen entries laid out in rows of uneven length; count entries, not rows, when matching one
// with its help text. "<code128>" is index 7, while its subtypes A, B and C are 12 to 14.
const std::vector<std::string> cTAGS_BARRAS = {"<ean8>",  "<ean13>", "<std>",     "<inter>",   "<code11>",  "<code39>",
                                               "<code93>", "<code128>", "<upca>", "<upce>",    "<codabar>", "<msi>",
                                               "<code128a>", "<code128b>", "<code128c>", "<qrcode>"};
const std::vector<std::string> cTAGS_BARRAS_HELP = {
    "Cod.Barras EAN8 - 7 numeros e 1 dig.verificador",
    "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador",
    "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre",
    "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR",
    "Cod.Barras Code11 - apenas números, tamanho livre",
    "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre",
    "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre",
    "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre",
    "Cod.Barras UPCA - 11 numeros e 1 dig.verificador",
    "Cod.Barras UPCE - 11 numeros e 1 dig.verificador",
    "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre",
    "Cod.Barra MSI - Apenas números, 1 dígito verificador",
    "Cod.Barras Code128 - Subtipo A",
    "Cod.Barras Code128 - Subtipo B (padrão) = <code128>",
    "Cod.Barras Code128 - Subtipo C (informar valores em BCD)",
    "Cod.Barras QrCode"};
