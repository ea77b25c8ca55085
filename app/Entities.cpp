/*
 * Keeps the till's tables as one text model and turns it into entity records that are looked up by
 * name. On the first call of Entidades, LerModelo cuts the text into blocks at the blank lines,
 * LerEntidade reads each block's header, LerColuna each column, and a last pass gives the
 * references their type. A slip that these readers notice raises an exception, so no half-read
 * model is handed out. The finished list is built once and shared by the lookups, and CabeNaColuna
 * and TextoCabeNaColuna use its sizes to fit texts to their columns.
 */
#include "app/Entities.h"

#include <sstream>

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"

namespace {

// One block per table: "NAME(columns) key COLUMN [generated] [fill N] [index COLUMN]...
// [index NAME=COLUMN,COLUMN...]...:" (an index of one column is named after it)
// and its columns separated by ";": "NAME integer | text(n) | decimal(p,s) |
// float | date-time | time | blob lazy [required]", or "NAME reference to
// TABLE [required]" (a column of the referenced table's key type).
constexpr const char* MODELO = R"(
ADM(15) key CODIGO:
  CODIGO integer required; INFO1 text(150); INFO2 text(150); INFO3 text(150); INFO4 text(150);
  INFO5 text(150); INFO6 text(150); SITUACAO integer; SITUACAO_ATUAL text(50);
  CAIXA_DATA_MOVTO date-time; SALDO decimal(15,2); SUPRIMENTO decimal(15,2);
  FORMA_SUPRIMENTO text(50); COMISSAO decimal(15,2); DATA_USUARIO date-time

BAIXA_ITENS(11) key CODBAIXA:
  CODBAIXA text(10) required; DATA date-time; CODPRODUTO text(20); PRODUTO text(20);
  UNIDADE text(3); QTDE float; UNITARIO float; TOTAL float; EX integer; COMANDO_MODULO text(100);
  ARQUIVO_MODULO text(64)

BANCOS(5) key NUMERO:
  NUMERO integer required; BANCO text(50); LOGO blob lazy; CARTAO_CREDITO integer;
  FINANCEIRA integer

CLIENTE(23) key CODIGO:
  CODIGO integer required; NOME text(100) required; CPF text(20); ENDERECO text(100);
  COMPLEMENTO text(100); BAIRRO text(100); CIDADE text(100); UF text(2); CEP text(50);
  SITUACAO integer; OBS text(200); LIMITE decimal(15,2); UTILIZADO decimal(15,2);
  DISPONIVEL decimal(15,2); ATUALIZADO text(50); PRECOAPRAZO integer; PRECOAVISTA integer;
  END_NUM text(100); TELEFONE1 text(100); TELEFONE2 text(100); TELEFONE3 text(100); EX integer;
  EMAIL text(50)

CLIENTE_CHEQUES(8) key CODIGO:
  CODIGO integer required; CODCLIENTE integer; CODBANCO integer; AGENCIA text(15); CONTA text(15);
  LIMITE float; UTILIZADO float; DISPONIVEL float

CONFIG(49) key CODIGO:
  CODIGO integer required; FORMA_CREDIARIO text(255); FORMA_CHEQUE text(255);
  FORMA_CARTAO_CREDITO text(255); FORMA_CARTAO_DEBITO text(255); FORMA_CONVENIO text(255);
  FORMA_DINHEIRO text(255); FORMA_VALE_ALIMENTACAO text(255); FORMA_VALE_REFEICAO text(255);
  FORMA_VALE_COMBUSTIVEL text(255); FORMA_VALE_PRESENTE text(255); FORMA_OUTRAS text(255);
  NF_PAULISTA integer; TOTALIZADOR_NF_CREDIARIO text(19); NOME_TOTALIZADOR_NF_CREDIARIO text(19);
  TOTALIZADOR_NF_RECEBIMENTO text(19); NOME_TOTALIZADOR_NF_RECEBIMENTO text(19);
  TOTALIZADOR_SANGRIA text(2); TOTALIZADOR_SUPRIMENTO text(2); COMPROVANTE_CREDIARIO integer;
  COMPROVANTE_CREDIARIO_PRODUTO integer; USA_TEF integer; USA_TEF_TECBAN integer;
  USA_TEF_HIPERCARD integer; CAIXA_SITUACAO text(10); CAIXA_DATA_MOVTO date-time;
  CAIXA_COO_INICIAL text(10); MUDA_QTDE integer; MUDA_UNITARIO integer; MUDA_TOTAL integer;
  CARGA_DATA text(10); CARGA_HORA text(10); SENHA_DESCONTO integer; DESCONTO_MAXIMO decimal(15,2);
  PARNOM text(200); PARVAL text(200); PARTIP text(1); ALTERNARPRECOS integer; PRECOCLIENTE integer;
  CONSULTACREDIARIO integer; AVISOSONORO integer; DESCACRECPADRAO integer; CORFUNDO integer;
  CORLETRAS integer; NAOVENDERSEMESTOQUE integer; FECHAMENTO date-time; PAPEL_PAREDE text(150);
  P_PAREDE_ESTILO text(150); ABERTURA date-time

CUPOM(35) key CODIGO index DATA
  index FECHAMENTO=CODIGO,DATA,HORA,CANCELADO,VALOR_TROCO,COD_OPERADOR,COD_VENDEDOR:
  CODIGO text(50) required; NUMERO text(10); CCF text(10); ECF text(10); DATA date-time; HORA time;
  QTDE_ITEM integer; VALOR_PRODUTO decimal(15,2); VALOR_DESCONTO decimal(15,2);
  VALOR_ACRESCIMO decimal(15,2); VALOR_TOTAL decimal(15,2); VALOR_PAGO decimal(15,2);
  VALOR_TROCO decimal(15,2); CANCELADO integer required; CPF_CONSUMIDOR text(20);
  NOME_CONSUMIDOR text(40); COD_VENDEDOR integer; EX integer; COD_CAIXA integer required;
  ECF_CAIXA text(10); NFCE_CANCELADA text(1); NFCE_NUM integer; NFCE_PROTOCOLO text(100);
  NFCE_SERIE integer; CHAVE_NFCE text(100); CHAVE_NFCE_OFF text(240); OFFLINE integer;
  COD_SUP_AUT integer; COD_OPERADOR integer; ERRO_CONTINGENCIA text(200); WEB_EX integer;
  CANC_EX integer; NUMPED integer; NUMABAST integer; COD_CLIENTE reference to CLIENTE

CUPOM_CHEQUES(16) key CODIGO:
  CODIGO text(50) required; EMISSAO date-time; VENCIMENTO date-time; SITUACAO integer;
  TITULAR text(80); CODBANCO integer; AGENCIA text(15); CONTA text(15); DATA_CONTA date-time;
  NUMERO text(15); VALOR float; OBS1 text(80); OBS2 text(80); EX integer;
  CODCLIENTE reference to CLIENTE; COD_CUPOM reference to CUPOM

CUPOM_CONSUMIDOR(16) key CODIGO:
  NOME text(80); ENDERECO text(80); BAIRRO text(80); CIDADE text(80); UF text(2); CEP text(10);
  CPF text(18); RG text(20); PLACA text(10); KM text(10); VENDEDOR text(50);
  INFO_ADICIONAL1 text(50); INFO_ADICIONAL2 text(50); EX integer; COD_CLIENTE reference to CLIENTE;
  CODIGO reference to CUPOM required

CUPOM_CREDIARIO(9) key CODIGO:
  CODIGO text(50) required; DATA date-time required; HORA time required;
  VENCIMENTO date-time required; VALOR decimal(15,2) required; DESCRICAO text(30) required;
  EX integer required; COD_CLIENTE reference to CLIENTE required;
  COD_CUPOM reference to CUPOM required

CUPOM_FINANCEIRA(13) key CODIGO:
  CODIGO text(10) required; CODBANCO text(10); DATA date-time; CODCLIENTE text(10);
  VALOR decimal(15,2); SITUACAO integer; DATA_PGTO date-time; VALOR_PAGO decimal(15,2);
  BORDERO text(10); PROPOSTA text(20); OBS text(100); CODVENDA text(10); EX integer required

CUPOM_FORMA(10) key CODIGO index COD_CUPOM index FECHAMENTO=FORMA,FORMA_TIPO,COD_CUPOM,VALOR:
  CODIGO text(50) required; COD_CUPOM text(50) required; FORMA text(30) required;
  VALOR decimal(15,2) required; PRESTACAO integer required; TIPO text(30) required; EX integer;
  TROCO float; PARCELAS integer; FORMA_TIPO integer required

CUPOM_ITEM(22) key CODIGO index COD_CUPOM:
  CODIGO text(50) required; ITEM integer required; COD_PRODUTO integer; UNIDADE text(5) required;
  QTDE decimal(15,4) required; VALOR_UNITARIO decimal(15,3) required;
  VALOR_SUBTOTAL decimal(15,2) required; VALOR_DESCONTO decimal(15,2) required;
  VALOR_ACRESCIMO decimal(15,2) required; VALOR_TOTAL decimal(15,2) required; CST text(3) required;
  ALIQUOTA decimal(15,2) required; COD_TOTALIZADOR text(7) required; CANCELADO integer required;
  EX integer; TAMANHO text(5); COR text(5); GRADE integer; GRADE_CODBARRAS text(13);
  VALOR_CUSTO float; NUMABAST integer; COD_CUPOM reference to CUPOM required

CUPOM_ITEM_COMPOSICAO(6) key CODIGO:
  CODIGO integer required; COD_CUPOM text(50); COD_ITEM integer required; COD_PROD integer;
  COD_PROD_RECEITA integer; QTDE decimal(15,3)

CUPOM_ITEM_TEMP(22) key CODIGO:
  CODIGO text(50) required; COD_CUPOM text(50) required; ITEM integer required; COD_PRODUTO integer;
  UNIDADE text(5) required; QTDE decimal(15,4) required; VALOR_UNITARIO decimal(15,3) required;
  VALOR_SUBTOTAL decimal(15,2) required; VALOR_DESCONTO decimal(15,2) required;
  VALOR_ACRESCIMO decimal(15,2) required; VALOR_TOTAL decimal(15,2) required; CST text(3) required;
  ALIQUOTA decimal(15,2) required; COD_TOTALIZADOR text(7) required; CANCELADO integer required;
  TAMANHO text(5); COR text(5); GRADE integer required; GRADE_CODBARRAS text(13); VALOR_CUSTO float;
  NUMABAST integer; PRODUTO text(100)

CUPOM_TEMP(45) key NUMERO:
  NUMERO text(12) required; CCF text(12) required; ECF text(30) required; DATA date-time required;
  HORA time required; TOTALIZADO integer; PAGO1 integer; PAGO2 integer; PAGO3 integer;
  FINALIZADO integer; DOC_ETAPA integer; DOC_TIPO text(1); NFCE_NUM integer; CHAVE_NFCE text(100);
  CHAVE_NFCE_OFF text(240); NFCE_PROTOCOLO text(100); OFFLINE integer; TEF integer;
  DESC_ACRE decimal(15,2); TIPO_DESC_ACRE integer; VALOR_DESCONTO decimal(15,2);
  VALOR_ACRESCIMO decimal(15,2); VALOR_TOTAL decimal(15,2); VALOR_PAGO decimal(15,2);
  VALOR_TROCO decimal(15,2); COD_CLIENTE text(10); CPF_CONSUMIDOR text(20); NOME_CONSUMIDOR text(40);
  SESSAO_SAT integer; COD_SUP_AUT integer; ORIGEM_TIPO integer; ORIGEM_CODIGO text(20); ORIGEM_TOMADA integer;
  ORIGEM_CONSUMO blob lazy; ORIGEM_ANTERIOR text(20); CLIENTE_IMPORTADO integer; ORIGEM_COMMIT text(200);
  COD_VENDEDOR integer; NOME_VENDEDOR text(80); GNF text(6); GRG text(6); VENDEDOR_IDENTIFICADO integer;
  CADASTRA_PLACA integer; PEDIDO_FISCAL integer; EMAIL_CLIENTE text(80)

DAV(9) key CODIGO:
  CODIGO text(50) required; ECF text(30); COO text(6) required; NUMERO text(10) required;
  DATA date-time required; TITULO text(30) required; VALOR decimal(15,2) required;
  COO_CUPOM_FISCAL text(10); CCF text(6)

EMITENTE(75) key CODIGO:
  CODIGO text(6) required; FILIAL text(50); NOTAFISCAL integer; ENDERECO text(60); CIDADE text(30);
  UF text(2); CEP text(9); TELEFONE text(25); CNPJ text(25); IE text(14); SEQNF integer;
  FAX text(25); OBS1 text(100); OBS2 text(100); CONTRIBUINTE_IPI text(1);
  SUBSTITUTO_TRIBUTARIO text(1); EMPRESA_ESTADUAL text(1); OPTANTE_SIMPLES text(1);
  OPTANTE_SUPER_SIMPLES text(1); ECF text(1); TIPO integer; IPI decimal(5,2); ISS decimal(5,2);
  NUMERO text(10); RESPONSAVEL text(50); COMPLEMENTO text(50); BAIRRO text(30);
  FARMACIA_RESP_TECNICO text(50); FARMACIA_CRF text(10); FARMACIA_CPF text(14);
  FARMCIA_DATA date-time; FARMACIA_UF text(2); FARMACIA_SENHA text(10); FARMACIA_EMAIL text(10);
  FARMACIA_LOGIN text(20); FARMACIA_ENVIO text(100); CONHECIMENTO integer; INDUSTRIA text(1);
  FARMACIA_NUMEROLICENCA text(20); COD_MUNICIPIO_IBGE text(10); IBGE text(10); PIS decimal(15,2);
  COFINS decimal(15,2); EMAIL text(60); ATIVIDADE text(40); CONTADOR_COD_MUNICIPIO_IBGE text(10);
  CONTADOR_NOME text(60); CONTADOR_CPF text(20); CONTADOR_CRC text(15); CONTADOR_CNPJ text(25);
  CONTADOR_CEP text(10); CONTADOR_ENDERECO text(60); CONTADOR_NUMERO text(5);
  CONTADOR_COMPLEMENTO text(60); CONTADOR_BAIRRO text(60); CONTADOR_FONE text(15);
  CONTADOR_FAX text(15); CONTADOR_EMAIL text(60); INSC_MUNICIPAL text(20); DATA_ABERTURA date-time;
  CNAE text(10); CRT text(1); CONTADOR_CIDADE text(30); CONTADOR_COD_MUNICIPIO text(30);
  CONTADOR_UF text(2); PERMITE_CREDITO integer; FANTASIA text(60); DFIXAS float;
  TIPOCALCULO integer; HOMEPAGE text(60); COD_EMP integer required; IM text(20);
  ENDERECO_NUMERO text(6); CSTPIS integer; CSTCOFINS integer

ENCERRANTES(11) key ID generated:
  ID integer required; Data date-time; Hora time; Bico integer; Hexa text(3); Enc_inicial text(50);
  Enc_final text(50); Reais float; Litros decimal(15,3); Combustivel text(50); Operador text(50)

ESTOQUE(46) key CODIGO:
  CODIGO text(14) required; COD_BARRA text(15); NOME text(80); UNIDADE text(5);
  PRECO_VENDA decimal(15,3); PRECO_PROMOCAO decimal(15,3); INICIO_PROMOCAO date-time;
  FINAL_PROMOCAO date-time; CST text(3); ALIQUOTA decimal(15,2); DESCONTO_MAXIMO decimal(15,2);
  ST text(1); ESTOQUE decimal(15,4); IAT text(1) required; IPPT text(1) required;
  SITUACAO integer required; REFERENCIA text(20); TAMANHO text(5); COR text(5);
  DESCRICAO_COR text(50); DESCRICAO_MARCA text(50); NCM text(25); PRECO_VENDA2 float;
  PRECO_VENDA3 float; PRECO_VENDA4 float; ALIQNACIONAL decimal(15,2); CSOSN text(3);
  IMPRIME_PRODUCAO integer; PRECO_ATACADO decimal(15,2); QTD_PROMOCAO decimal(15,2); CEST text(10);
  CFOP text(4); FOTO blob lazy; GRUPO text(30); SUBGRUPO text(30); USA_TB_PC text(3);
  INVERTE_PRECO_QTD integer; FCP_PERCENT decimal(15,3) required; DATA_PROMO_RELAMPAGO date-time;
  C_BENEF text(10); DATA_ESTOQUE date-time; PRECO_CUSTO float; SEM_GTIN integer required;
  IMP_ALVO integer; PRED_BC decimal(15,3); EX integer

ESTOQUE_GRADE(7) key CODIGO:
  CODIGO text(6) required; CODPRODUTO text(6); NUMERACAO text(10); CODBARRA text(13);
  ESTOQUE decimal(15,2); COR text(15); DIFERENCA decimal(15,3)

ESTOQUE_INDICE(3) key COD_INDICE:
  COD_PRODUTO integer required; COD_INDICE integer required; QTDE decimal(15,3) required

FECHAMENTOS(21) key CODIGO:
  CODIGO integer required; DATA date-time required; COD_CAIXA integer; OPERADOR text(150);
  F_DINHEIRO float; F_CHEQUE float; F_CART_CRED float; F_CART_DEB float; F_CRED_LJ float;
  F_VALE_ALI float; F_VALE_REF float; F_VALE_PRE float; F_VALE_COM float; F_CONVENIO float;
  F_OUTROS float; SANGRIA float; SUPRIMENTO float; JSON blob lazy; ERRO_ENVIO text(255);
  EX integer required; WEB_EX integer required

FORMAS(3) key CODIGO:
  CODIGO text(10) required; FORMA_PGTO text(120) required; TIPO integer

GRUPO(6) key CODIGO:
  CODIGO text(6) required; GRUPO text(30); ALTERA_PRECO_ABCFARMA text(1); COMISSAO decimal(15,2);
  DESCONTO decimal(15,2); CAMINHO_IMPRESSORA text(100)

IBPT_ALIQUOTAS(7) key NCM:
  NCM text(10) required; TIPO integer; DESCRICAO text(50); ALIQNAC decimal(6,2);
  ALIQIMP decimal(6,2); ALIQESTADUAL decimal(6,2); ALIQMUNICIPAL decimal(6,2)

MUNICIPIOS(3) key CODIGO_MUNICIPIO index DESCRICAO:
  CODIGO_MUNICIPIO integer required; DESCRICAO text(80) required; UF text(2)

NAO_FISCAL(18) key CODIGO index DATA:
  CODIGO text(50) required; ECF text(10) required; DATA date-time required; INDICE text(2) required;
  DESCRICAO text(30) required; VALOR decimal(15,2) required; COO text(6); GNF text(6); GRG text(6);
  CDC text(6); DENOMINACAO text(2) required; HORA time required; CODVENDEDOR integer;
  COD_CAIXA integer; COD_OPERADOR integer; EX integer; MOTIVO text(60); COD_SUP integer

NFCE_PENDENTE(10) key CHAVE:
  CHAVE text(44) required; NFCE_NUM integer required; NFCE_SERIE integer; DATA date-time;
  ARQUIVO text(240); NUMERO text(12); CHAVE_SUBSTITUTA text(44); SITUACAO integer required;
  PROTOCOLO text(100); MENSAGEM text(200)

PAF(31) key CODIGO:
  CODIGO integer required; INFO1 text(400); INFO2 text(400); INFO3 text(400); INFO4 text(400);
  INFO5 text(400); INFO6 text(400); INFO7 text(400); INFO8 text(400); INFO9 text(400);
  INFO10 text(400); INFO11 text(400); INFO12 text(400); INFO13 text(400); INFO14 text(400);
  INFO15 text(400); INFO16 text(400); INFO17 text(400); INFO18 text(400); INFO19 text(400);
  INFO20 text(400); INFO21 text(400); INFO22 text(400); INFO23 text(400); INFO24 text(400);
  INFO25 text(400); INFO26 text(400); INFO27 text(400); INFO28 text(400); INFO29 text(400);
  INFO30 text(400)

PARAMETROS(95) key NFCE_ID_TOKEN fill 1:
  NFCE_ID_TOKEN text(10) required; NFCE_TOKEN text(100); NFCE_SERIE integer;
  NFCE_NUMERO_SERIE_CERTIFICADO text(100); NFCE_NUMERO integer; NFCE_UF text(2);
  NFCE_AMBIENTE integer; NFCE_FORMA_EMISSAO integer; NFCE_TIPO_DANFE integer;
  NFCE_IMPRIMIR_DANFE integer; NFCE_MOSTRAPREVIEW_DANFE integer; NFCE_PASTA_CANCELADAS text(240);
  NFCE_PASTA_CONTINGENCIAS text(240); NFCE_PASTA_INUTILIZADAS text(240); NFCE_PASTA_PDF text(240);
  NFCE_PASTA_TRANSMITIDAS text(240); NFCE_PASTA_VALIDADAS text(240); NFCE_PATHSALVAR text(240);
  NFCE_GERAR_XML integer; NFCE_CFOP_PADRAO_VENDA text(4); NFCE_GERAR_PDF integer;
  BANCO_HOST text(50); BANCO_CAMINHO_BASE text(250); COD_CAIXA integer;
  IMPRESSORA_TIPO integer required; IMPRESSORA_PORTA text(100); IMPRESSORA_MODELO text(25);
  GAVETA_TIPO integer required; GAVETA_PORTA text(100); BALANCA_MODELO integer required;
  BALANCA_PORTA text(50); BALANCA_TIMEOUT integer required; CAIXA_ALOGIN integer required;
  BALANCA_NDIGITOS integer required; AUTORIZA_CAN_ITEM integer required;
  AUTORIZA_CAN_CUPOM integer required; CADASTRA_CHEQUE integer required;
  CADASTRA_CRED integer required; HAB_IMG_PRODUTO integer required; CAMINHO_IMG_PRODUTO text(250);
  HAB_LOGO integer required; CAMINHO_LOGO text(250); PDV_ABERTO text(3);
  ATIVA_N_FISCAL integer required; IDENTIFICA_VENDEDOR integer required; LIMITE_PRECO integer;
  TIPO_Z integer required; CONFERE_CASA_DECIMAL integer; ATIVA_PRE_VENDA integer required;
  BALANCA_VELOCIDADE integer required; LOCKUM_APP integer required; FORMAS_PGTO text(30) required;
  HAB_TEF integer required; DANFE_COPIAS integer required; DESC_ACRES text(15) required;
  HAB_TOUCH integer required; MODULO_ATIVADO integer required;
  MOSTRA_BALAO_PRODUTO integer required; PERGUNTA_IMPRESSAO integer required;
  MODULO_NUMPED integer required; MODULO_LAVRENCA_NUMBAT integer required;
  IMPRESSORA_COZINHA_PORTA text(100); SOLICITA_ID_CUPOM integer required;
  TEXTO_RODAPE text(200) required; TIPODANFENFCE integer required; MODULO_TIPO text(60) required;
  EMAIL_OP text(15) required; EMAIL_ENDREC text(80); HAB_2V_SANGRIA integer required;
  AUTORIZA_DESC_ACRES integer required; BLOCK_ESTQ_NEG integer required;
  QTD_VIAS_FECHAMENTO integer required; AUTORIZA_FECHAMENTO integer required;
  FECHAMENTO_AGRUPARVENDEDOR integer required; PERGUNTAR_NFCE integer;
  BALANCA_PUXA_PESO integer required; PERGUNTA_DELIVERY integer; PASTA_XML_COMPROVANTES text(240);
  ID_EMITENTE text(6); EXIBE_ESTQ_VENDA integer required; HABILITA_MESA integer;
  HABILITA_IMP_COZ integer; QT_MESA integer; PERGUNTA_PLACA integer; HAB_POSTO integer;
  HOST_POSTO text(80); PERGUNTA_EMAIL integer; WEB integer; ENVIA_EST integer; SOLICITA_DES integer;
  IMP_ENC integer; IMP_PRODUTOS integer; IMP_FECHAMENTO integer; NFCE_SAT integer;
  COD_ATIV_SAT text(80)

POSTO_BICO_MOVIMENTO(6) key ID generated:
  ID integer required; COD_BICO integer required; EI decimal(15,3); EF decimal(15,3);
  VOLUME decimal(15,3); DATA date-time

PROMOCAO(14) key CODIGO:
  CODIGO text(6) required; ATIVO integer; DESCRICAO text(120); TIPO integer; TIPO_ENTRADA integer;
  ENTRADA text(255); QT_ENTRADA decimal(15,3); ENTRADA_INDV integer; TIPO_DESC integer;
  DESCONTO decimal(15,3); DATA_INICIO date-time; DATA_FIM date-time; C_MAIORQUE decimal(15,3);
  C_CLI_IDENT integer

SEQUENCIA(10) key NUMERO:
  NUMERO text(12) required; SANGRIA integer; SUPRIMENTO integer; BAIXA integer; FECHAMENTO integer;
  AFERICAO integer; PRODUTO integer; OS integer; TROCA integer; GERENCIAL integer

SUBGRUPO(6) key CODIGO:
  CODIGO text(6) required; CODGRUPO text(6); SUBGRUPO text(30); ALTERA_PRECO_ABCFARMA text(1);
  COMISSAO decimal(15,2); DESCONTO decimal(15,2)

TABELA_PRECO(12) key CODIGO generated:
  CODIGO integer required; COD_PRODUTO integer required; VAR_PRECO1 decimal(15,4);
  VAR_PRECO2 decimal(15,4); VAR_PRECO3 decimal(15,4); VAR_PRECO4 decimal(15,4);
  VAR_PRECO5 decimal(15,4); ATAC_PRECO1 decimal(15,4); ATAC_PRECO2 decimal(15,4);
  ATAC_PRECO3 decimal(15,4); ATAC_PRECO4 decimal(15,4); ATAC_PRECO5 decimal(15,4)

TROCA(9) key CODIGO:
  CODIGO integer required; IDENT text(50) required; COD_CUPOM text(50) required;
  DATA_ABERTO date-time; VALOR decimal(15,3); OPERADOR integer; DATA_RESGATE date-time;
  VALOR_FINAL decimal(15,3); CUPOM_RESGATE text(50)

VENDEDORES(2) key CODIGO:
  CODIGO text(6) required; NOME text(80))";

// Every check of the model ends here, with the table, the column or the definition at fault in the
// message. It does not return, so the callers go on without an else: after a failed check nothing
// below runs on a bad value.
[[noreturn]] void ErroModelo(const std::string& onde) { throw Exception("Modelo de entidades inválido: " + onde); }

// Reads one column definition word by word: name, type, then an optional "required". Since words
// are split at spaces, a type must be written without any inside its brackets: "decimal(15,2)",
// not "decimal(15, 2)". A reference leaves here with only the name of its table; its type and
// sizes are filled in by LerModelo once all the tables are known. An empty definition, as two
// semicolons in a row would give, has no type and is refused.
TColunaEntidade LerColuna(const std::string& definicao) {
  std::istringstream in(definicao);
  TColunaEntidade c;
  std::string tipo;
  in >> c.Nome >> tipo;
  if (tipo == "integer") {
    c.Tipo = TTipoColuna::tcInteiro;
  } else if (tipo == "float") {
    c.Tipo = TTipoColuna::tcReal;
  } else if (tipo == "date-time") {
    c.Tipo = TTipoColuna::tcDataHora;
  } else if (tipo == "time") {
    c.Tipo = TTipoColuna::tcHora;
  } else if (tipo == "blob") {
    // The word after "blob" has to be read away here, or the check for "required" below would
    // refuse it. It is not compared with anything, so "lazy" must stay in front of a "required",
    // which would otherwise be swallowed in its place.
    c.Tipo = TTipoColuna::tcBlob;
    in >> tipo;  // "lazy": loaded on demand, nothing to do for the schema
  } else if (tipo == "reference") {
    in >> tipo >> c.Referencia;  // "to TABLE"
  } else if (StartsStr("text(", tipo)) {
    c.Tipo = TTipoColuna::tcTexto;
    // Takes what stands between the brackets: "text(" is 5 long, and 6 is that plus the closing
    // bracket. "text(150)" has 9 characters, so 3 are taken from position 5: 150.
    c.Tamanho = StrToInt(tipo.substr(5, tipo.size() - 6));
  } else if (StartsStr("decimal(", tipo)) {
    c.Tipo = TTipoColuna::tcDecimal;
    // The comma parts the total digits from the decimals. In "decimal(15,2)", 13 characters long,
    // it is at position 10.
    const size_t virgula = tipo.find(',');
    // "decimal(" is 8 long, so the digits run from there to the comma: in the example 10 - 8 = 2
    // characters, "15".
    c.Tamanho = StrToInt(tipo.substr(8, virgula - 8));
    // The rest without the closing bracket: 13 - 10 - 2 = 1 character from position 11, "2".
    c.Escala = StrToInt(tipo.substr(virgula + 1, tipo.size() - virgula - 2));
  } else {
    // An unknown type stops the reading of the whole model instead of leaving a column without a
    // type, which the schema update could not create properly.
    ErroModelo(definicao);
  }
  std::string resto;
  // Nothing left on the line is the normal case of an optional column: the read fails and the
  // column is returned as it is.
  if (in >> resto) {
    // Only "required" may follow the type, so a misspelt word is reported and does not quietly
    // make the column optional.
    if (resto != "required") ErroModelo(definicao);
    c.Obrigatoria = true;
  }
  return c;
}

}  // namespace

// Works for both ways of writing an index. "FECHAMENTO=CODIGO,DATA" gives "FECHAMENTO"; "DATA" has
// no equals sign, find returns npos, and substr then takes the whole text, which is both name and
// column.
std::string NomeDoIndice(const std::string& indice) { return indice.substr(0, indice.find('=')); }

// The counterpart of NomeDoIndice: the columns an index covers, in the order they are written,
// which is the order of the index's key. "FECHAMENTO=FORMA,FORMA_TIPO,COD_CUPOM,VALOR" gives those
// four names.
std::vector<std::string> ColunasDoIndice(const std::string& indice) {
  const size_t igual = indice.find('=');
  // An index without an equals sign is named after its one column, so the text itself is the list.
  if (igual == std::string::npos) return {indice};
  std::vector<std::string> colunas;
  // Names are split at the commas and not trimmed. In the model they cannot hold spaces anyway,
  // because LerEntidade reads the whole index as a single word.
  std::istringstream lista(indice.substr(igual + 1));
  std::string coluna;
  while (std::getline(lista, coluna, ',')) colunas.push_back(coluna);
  return colunas;
}

namespace {

// Reads one block of the model: the header up to the first colon, then the columns after it. Line
// breaks count as spaces in both parts, so a header may run over several lines, as CUPOM's does.
// The block is checked against itself before it is returned: its number of columns, its key and
// the columns of its indexes. References are not checked here, since the other tables may not have
// been read yet.
TEntidade LerEntidade(const std::string& bloco) {
  // The first colon ends the header, so none may appear in the table's name, key or options.
  const size_t doisPontos = bloco.find(':');
  std::istringstream cabecalho(bloco.substr(0, doisPontos));
  std::string nome, palavra;
  TEntidade e;
  // The first three words have fixed places: "CUPOM(35)", "key", "CODIGO". The middle one is only
  // stepped over, and a key is always a single column.
  cabecalho >> nome >> palavra >> e.Chave;
  const size_t parentese = nome.find('(');
  e.Tabela = nome.substr(0, parentese);
  // The number between the brackets: in "ADM(15)", 7 characters with the bracket at position 3, it
  // is 7 - 3 - 2 = 2 characters from position 4, so 15.
  const int colunas = StrToInt(nome.substr(parentese + 1, nome.size() - parentese - 2));
  // The options after the key may come in any order, and "index" may be repeated. "fill" and
  // "index" each read the word that follows them as part of their condition, so one that has
  // nothing after it, or a "fill" whose value cannot be read, falls through to the error, as an
  // unknown word does.
  while (cabecalho >> palavra) {
    if (palavra == "generated")
      e.ChaveGerada = true;
    else if (palavra == "fill" && cabecalho >> e.Preenchimento)
      continue;
    else if (palavra == "index" && cabecalho >> palavra)
      e.Indices.push_back(palavra);
    else
      ErroModelo(e.Tabela);
  }
  // Everything after the colon, cut at the semicolons. The last column needs none after it: the
  // end of the block closes it.
  std::istringstream corpo(bloco.substr(doisPontos + 1));
  std::string definicao;
  while (std::getline(corpo, definicao, ';')) e.Colunas.push_back(LerColuna(Trim(definicao)));
  // The number in the header must match the columns read, so a column lost or doubled by a slip in
  // the text is noticed. Whoever adds or removes a column has to change that number in the same
  // edit, or the model will not load. The key must be one of the columns as well; LerModelo relies
  // on this when it follows a reference.
  if (static_cast<int>(e.Colunas.size()) != colunas || !e.Coluna(e.Chave)) ErroModelo(e.Tabela);
  // An index may only name columns of its own table. Finding a misspelt one here names the table
  // and the column, long before a database would refuse the index.
  for (const std::string& indice : e.Indices)
    for (const std::string& coluna : ColunasDoIndice(indice))
      if (!e.Coluna(coluna)) ErroModelo(e.Tabela + "." + coluna);
  return e;
}

// Goes over the text twice in effect: first every block becomes an entity, then the references are
// resolved among them. Resolving them after the reading lets a table refer to one that stands
// further down.
std::vector<TEntidade> LerModelo() {
  std::vector<TEntidade> entidades;
  // The text begins with a line break, which the trimming of the first block removes.
  const std::string texto = MODELO;
  size_t inicio = 0;
  while (inicio < texto.size()) {
    // A block ends at two line breaks in a row. An empty line inside a table would therefore cut
    // it in two, and a separating line that holds spaces would not part two tables.
    size_t fim = texto.find("\n\n", inicio);
    // The last block has no empty line after it. Without this, npos plus 2 would wrap round to 1
    // and the loop would start over from the top of the text.
    if (fim == std::string::npos) fim = texto.size();
    const std::string bloco = Trim(texto.substr(inicio, fim - inicio));
    // Extra empty lines between tables give empty blocks, which are passed over.
    if (!bloco.empty()) entidades.push_back(LerEntidade(bloco));
    // Steps over the two line breaks; after the last block this lies beyond the end of the text
    // and stops the loop.
    inicio = fim + 2;
  }
  // A reference holds the referenced key: same type and size.
  for (TEntidade& e : entidades)
    for (TColunaEntidade& c : e.Colunas) {
      // Other columns already have their type from LerColuna; only a reference carries the name of
      // a table.
      if (c.Referencia.empty()) continue;
      const TEntidade* alvo = nullptr;
      // The table's name is compared exactly here, upper and lower case included, unlike the
      // lookups by name further down. The pointer stays good because the list no longer grows in
      // this pass.
      for (const TEntidade& r : entidades)
        if (r.Tabela == c.Referencia) alvo = &r;
      // A reference to a table the model does not have is refused, with the table and column that
      // hold it.
      if (!alvo) ErroModelo(e.Tabela + "." + c.Nome);
      // Cannot be null: LerEntidade has refused tables whose key is not among their columns. A key
      // may itself be a reference, as CUPOM_CONSUMIDOR's is, and gets its type only when its own
      // table's turn comes; a table that refers to such a key must stand after it in the text.
      const TColunaEntidade& chave = *alvo->Coluna(alvo->Chave);
      // So a reference to CLIENTE becomes an integer and one to CUPOM a text of 50, as their keys
      // are. Changing the type or size of a key in the model changes the columns that refer to it
      // too.
      c.Tipo = chave.Tipo;
      c.Tamanho = chave.Tamanho;
      c.Escala = chave.Escala;
    }
  return entidades;
}

}  // namespace

// Looks the column up without regard to case, as the model mixes both: ENCERRANTES writes "Data"
// where other tables write "DATA". Gives nullptr for an unknown name, which callers must test; the
// pointer leads into this entity's own list and lasts only as long as that list is unchanged.
const TColunaEntidade* TEntidade::Coluna(std::string_view nome) const {
  for (const TColunaEntidade& c : Colunas)
    if (SameText(c.Nome, nome)) return &c;
  return nullptr;
}

const std::vector<TEntidade>& Entidades() {
  // Read on the first call and kept to the end of the program, so references and pointers into it
  // stay valid. The language lets only one thread build it while others wait. If the model is
  // refused, the exception reaches the caller and the next call tries again.
  static const std::vector<TEntidade> entidades = LerModelo();
  return entidades;
}

// Cuts a text to the size the model gives its column, so that storing it does not fail or depend
// on how each database treats a longer one. An unknown table raises an exception through Entidade,
// while an unknown column leaves the text as it is.
std::string CabeNaColuna(const std::string& tabela, const std::string& coluna, const std::string& texto) {
  const TColunaEntidade* c = Entidade(tabela).Coluna(coluna);
  // Only the size is looked at, not the type. In a decimal column it holds the number of digits,
  // so this is of use for text columns and for references to a text key, such as
  // CUPOM_ITEM.COD_CUPOM with its 50.
  if (!c || c->Tamanho <= 0) return texto;
  // A name for CUPOM.NOME_CONSUMIDOR, for example, is cut to 40; a shorter one is returned whole,
  // without filling.
  return LeftStrNativeString(texto, c->Tamanho);
}

// Finds a table by name, in upper or lower case. It returns a reference and so has no way to say
// "not found": a name outside the model raises an exception, unlike TEntidade::Coluna, which gives
// nullptr.
const TEntidade& Entidade(std::string_view tabela) {
  for (const TEntidade& e : Entidades())
    if (SameText(e.Tabela, tabela)) return e;
  throw Exception("Tabela fora do modelo: " + std::string(tabela));
}

// Tells whether CabeNaColuna would leave the text untouched, by doing the cut and comparing, so
// the two cannot disagree on how length is counted. A column that is unknown or has no size
// therefore answers true.
bool TextoCabeNaColuna(const std::string& tabela, const std::string& coluna, const std::string& texto) {
  return CabeNaColuna(tabela, coluna, texto) == texto;
}
