-- The back office's tables as the till reads and writes them, for the tests.
-- One statement per ";", in types that MariaDB and Firebird both take, so
-- that a test can put the back office on either; extend a table here when
-- the till starts using more of its columns.

-- Counters of the back office's codes: next value of each table's code.
create table c000000 (
  codigo varchar(6) not null primary key,
  sequencia integer
);

-- The back office's configuration (one row).
create table c000001 (
  codigo varchar(6) not null primary key,
  contasreceber_carencia integer default 0,
  contasreceber_juros_dinheiro integer default 0,
  contasreceber_valorjuros double precision default 0,
  contasreceber_taxajuros double precision default 0,
  contasreceber_multa double precision default 0,
  contasreceber_desconto_permitir integer default 0,
  contasreceber_desconto_percent double precision default 0,
  plano_recebto_crediario varchar(20)
);

-- Customers.
create table c000007 (
  codigo varchar(6) not null primary key,
  nome varchar(60),
  endereco varchar(80),
  bairro varchar(40),
  cidade varchar(40),
  uf varchar(2),
  cpf varchar(20),
  limite double precision default 0,
  situacao integer default 1
);

-- Attendants (of the service orders).
create table c000008 (
  codigo varchar(6) not null primary key,
  nome varchar(60)
);

-- Products.
create table c000025 (
  codigo varchar(6) not null primary key,
  produto varchar(80),
  unidade varchar(6),
  cst varchar(3),
  aliquota double precision default 0,
  codbarra varchar(14),
  comissao double precision
);

-- Product movements (the products of a sale).
create table c000032 (
  codigo varchar(10) not null primary key,
  codnota varchar(10),
  codproduto varchar(6),
  codcliente varchar(6),
  movimento integer,
  qtde double precision,
  unitario double precision,
  total double precision,
  desconto double precision default 0,
  acrescimo double precision default 0,
  unidade varchar(3),
  cst varchar(3),
  aliquota double precision,
  codbarra varchar(20)
);

-- Bank accounts.
create table c000041 (
  codigo varchar(6) not null primary key,
  conta varchar(20),
  banco varchar(30),
  agencia varchar(10),
  titular varchar(60)
);

-- Bank-account movements.
create table c000042 (
  codigo varchar(6) not null primary key,
  data date,
  codcontacorrente varchar(6),
  valor double precision,
  documento varchar(20),
  historico varchar(80),
  tipo varchar(1),
  codconta varchar(20)
);

-- Cash movements of the tills.
create table c000044 (
  codigo varchar(10) not null primary key,
  codcaixa varchar(6),
  codoperador varchar(6),
  data date,
  valor double precision,
  entrada double precision,
  saida double precision,
  codconta varchar(20),
  movimento integer,
  situacao integer,
  historico varchar(80)
);

-- The tills: code (till number padded to 6), 1 open, business date.
create table c000045 (
  codigo varchar(6) not null primary key,
  situacao integer,
  data date
);

-- Instalments (receivables).
create table c000049 (
  codigo varchar(12) not null primary key,
  codcliente varchar(6),
  codvenda varchar(7),
  codvendedor varchar(6),
  codcaixa varchar(6),
  data_emissao date,
  data_vencimento date,
  data_pagamento date,
  valor_original double precision default 0,
  valor_atual double precision default 0,
  valor_pago double precision default 0,
  valor_juros double precision default 0,
  valor_desconto double precision default 0,
  documento varchar(20),
  tipo varchar(20),
  situacao integer default 1,
  filtro integer default 0,
  nossonumero varchar(303),
  codcedente varchar(6),
  codregiao varchar(6),
  banco varchar(30),
  agencia varchar(10),
  conta varchar(20)
);

-- Receipts booked against instalments.
create table c000050 (
  codigo integer,
  codconta varchar(12),
  data date,
  valor_parcela double precision,
  valor_juros double precision,
  valor_desconto double precision,
  valor_pago double precision,
  dinheiro double precision,
  chequeav double precision,
  chequeap double precision,
  cartao double precision,
  boleto double precision,
  troco double precision,
  credito double precision,
  codcliente varchar(6),
  caixa_banco integer
);

-- Service orders: open while situacao begins with ABERTA; the current DAV
-- number, the earlier ones ("a, b"), 1 when the DAV was printed; the
-- equipment; the totals of the services, of the products and of the order.
create table c000051 (
  codigo varchar(7) not null primary key,
  codcliente varchar(6),
  codatendente varchar(6),
  situacao varchar(20),
  data date,
  subtotal double precision default 0,
  desconto double precision default 0,
  total double precision default 0,
  dav_atual varchar(20),
  dav varchar(200),
  dav_impresso integer default 0,
  marca varchar(30),
  modelo varchar(30),
  serial varchar(30),
  servico_subtotal double precision default 0,
  servico_desconto double precision default 0,
  servico_total double precision default 0,
  produto_subtotal double precision default 0,
  produto_desconto double precision default 0,
  produto_total double precision default 0
);

-- Services of a service order.
create table c000053 (
  codigo varchar(10) not null primary key,
  codos varchar(7),
  codcliente varchar(6),
  codservico varchar(6),
  servico varchar(60),
  valor double precision
);

-- Open restaurant tables and tabs; ecf, cer and coo are the last check's.
create table r000001 (
  codigo integer not null primary key,
  data date,
  hora time,
  ecf varchar(3),
  cer varchar(4),
  coo varchar(6)
);

-- Consumption lines of the tables: cancelado non-zero is cancelled by the
-- waiter, impresso 1 once its kitchen ticket printed, nao_aguarda 1 to
-- close the table at once, forma_pagamento the payment form's position.
create table r000002 (
  codigo integer not null primary key,
  cod_mesa integer,
  cod_produto varchar(6),
  qtde double precision,
  unitario double precision,
  total double precision,
  cancelado integer default 0,
  forma_pagamento integer default 0,
  impresso integer default 0,
  nao_aguarda integer default 0
);

-- Tables freed by the till.
create table r000003 (
  mesa integer
);

-- Pre-sales and quotes: tipo 9 is a quote (10 once sold at a till), any
-- other a pre-sale; a pre-sale is open while situacao is 1 (2 sold, 3
-- cancelled); the quote's DAV number and its earlier ones ("a,b").
create table c000074 (
  codigo varchar(6) not null primary key,
  data date,
  codcliente varchar(6),
  codvendedor varchar(6),
  codcaixa varchar(6),
  total double precision default 0,
  subtotal double precision default 0,
  meio_crediario double precision default 0,
  desconto double precision default 0,
  acrescimo double precision default 0,
  retirado varchar(20),
  obs varchar(200),
  cupom_fiscal varchar(10),
  tipo integer default 0,
  situacao integer default 1,
  dav varchar(20),
  dav_anterior varchar(200)
);

-- Items of the pre-sales and quotes (codnota and numeronota: the header's
-- codigo).
create table c000075 (
  codigo varchar(10) not null primary key,
  codnota varchar(6),
  numeronota varchar(6),
  codproduto varchar(6),
  qtde double precision,
  unitario double precision,
  total double precision,
  desconto double precision default 0,
  acrescimo double precision default 0,
  unidade varchar(6),
  codcliente varchar(6),
  codvendedor varchar(6),
  movimento integer,
  data date
);

-- Instalments of a quote.
create table c000076 (
  codigo varchar(10) not null primary key,
  codvenda varchar(6),
  data_vencimento date,
  valor double precision
);
