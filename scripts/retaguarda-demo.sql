-- The demo back office's rows (QUORSYS_RETAGUARDA=1 of the run command),
-- over the tables of testing/retaguarda.sql and testing/posto.sql: the demo
-- till's products, its customers (1 the till's consumer; the till is given
-- the others), a customer with overdue instalments, an open pre-sale, a
-- quote, a service order, a table with lines and a pending fuel dispensing.
-- Dates are relative to the day the back office is made.

use retaguarda;

-- Code counters: bank and cash movements, instalments, pre-sales, items.
insert into c000000 (codigo, sequencia) values ('000042', 1), ('000044', 1), ('000049', 1), ('000048', 100),
  ('000032', 1000);

-- Receivables: 5 days of grace, 0.1% a day of interest, a 2% fine.
insert into c000001 (codigo, contasreceber_carencia, contasreceber_juros_dinheiro, contasreceber_valorjuros,
  contasreceber_taxajuros, contasreceber_multa, contasreceber_desconto_permitir, contasreceber_desconto_percent,
  plano_recebto_crediario) values ('000001', 5, 0, 0, 0.1, 2, 0, 0, '1.01.003');

-- Till 1, open on the back office for today (the receivables need it).
insert into c000045 (codigo, situacao, data) values ('000001', 1, curdate());

insert into c000007 (codigo, nome, endereco, bairro, cidade, uf, cpf, limite, situacao) values
  ('000001', 'CONSUMIDOR FINAL', null, null, null, null, null, 0, 1),
  ('000002', 'MARIA DAS GRAÇAS SOUZA', 'RUA DAS ACÁCIAS, 45', 'CENTRO', 'SÃO PAULO', 'SP', '529.982.247-25', 2000, 1),
  ('000003', 'JOSÉ CARLOS PEREIRA', 'AV. PAULISTA, 1000', 'BELA VISTA', 'SÃO PAULO', 'SP', '111.444.777-35', 500, 1);

-- Sellers and attendants.
insert into c000008 (codigo, nome) values ('000001', 'CARLOS VENDEDOR'), ('000002', 'ANA TÉCNICA');

-- The demo till's products (the till's codes 1 to 10).
insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra, comissao) values
  ('000001', 'ARROZ TIPO 1 5KG', 'UN', '000', 18, '7891234567895', 0),
  ('000002', 'FEIJÃO PRETO 1KG', 'UN', '000', 18, '7891234567901', 0),
  ('000003', 'AÇÚCAR CRISTAL 1KG', 'UN', '000', 18, '7891234567918', 0),
  ('000004', 'CAFÉ TORRADO 500G', 'UN', '000', 18, '7891234567925', 0),
  ('000005', 'LEITE INTEGRAL 1L', 'UN', '060', 0, '7891234567932', 0),
  ('000006', 'PÃO FRANCÊS', 'KG', '000', 18, '2000006', 0),
  ('000007', 'BANANA PRATA', 'KG', '040', 0, '2000007', 0),
  ('000008', 'ÁGUA MINERAL 500ML', 'UN', '060', 0, '7891234567949', 0),
  ('000009', 'SABÃO EM PÓ 1KG', 'UN', '000', 18, '7891234567956', 0),
  ('000010', 'DETERGENTE LÍQUIDO 500ML', 'UN', '000', 18, '7891234567963', 0);

insert into c000041 (codigo, conta, banco, agencia, titular) values ('000001', '12345-6', 'BANCO DO BRASIL', '0001',
  'LOJA DEMONSTRAÇÃO');

-- Maria's instalments: two overdue, one still to come.
insert into c000049 (codigo, codcliente, codvenda, codvendedor, data_emissao, data_vencimento, valor_original,
  valor_atual, valor_pago, documento, tipo, situacao, filtro) values
  ('0000050/01', '000002', '0000050', '000001', curdate() - interval 70 day, curdate() - interval 40 day, 120, 120, 0,
   'CREDIARIO', 'CARTEIRA', 1, 0),
  ('0000050/02', '000002', '0000050', '000001', curdate() - interval 70 day, curdate() - interval 10 day, 120, 120, 0,
   'CREDIARIO', 'CARTEIRA', 1, 0),
  ('0000050/03', '000002', '0000050', '000001', curdate() - interval 70 day, curdate() + interval 20 day, 120, 120, 0,
   'CREDIARIO', 'CARTEIRA', 1, 0);

-- An open pre-sale (F9) of Maria's, by Carlos.
insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao) values
  ('000001', curdate(), '000002', '000001', '000001', 55.78, 55.78, 0, 1);
insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, unidade, codcliente, codvendedor,
  movimento, data) values
  ('0000000001', '000001', '000001', '000001', 2, 24.90, 49.80, 'UN', '000002', '000001', 2, curdate()),
  ('0000000002', '000001', '000001', '000010', 2, 2.99, 5.98, 'UN', '000002', '000001', 2, curdate());

-- A quote (Ctrl+M) of José's.
insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao) values
  ('000002', curdate(), '000003', '000001', '000001', 40.59, 40.59, 9, 1);
insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, unidade, codcliente, codvendedor,
  movimento, data) values
  ('0000000003', '000002', '000002', '000004', 2, 17.90, 35.80, 'UN', '000003', '000001', 2, curdate()),
  ('0000000004', '000002', '000002', '000003', 1, 4.79, 4.79, 'UN', '000003', '000001', 2, curdate());

-- An open service order ("Ordem de Serviço") of José's: a service and a product.
insert into c000051 (codigo, codcliente, codatendente, situacao, data, subtotal, desconto, total, marca, modelo,
  serial, servico_subtotal, servico_total, produto_subtotal, produto_total) values
  ('0000001', '000003', '000002', 'ABERTA', curdate(), 97.90, 0, 97.90, 'BRITÂNIA', 'LIQUIDIFICADOR 500W', 'BR123',
   80, 80, 17.90, 17.90);
insert into c000053 (codigo, codos, codcliente, codservico, servico, valor) values
  ('0000000001', '0000001', '000003', '000001', 'TROCA DO MOTOR', 80);
insert into c000032 (codigo, codnota, codproduto, codcliente, movimento, qtde, unitario, total, unidade, cst, aliquota,
  codbarra) values ('0000000001', '0000001', '000004', '000003', 2, 1, 17.90, 17.90, 'UN', '000', 18, '7891234567925');

-- Table 5 (Ctrl+E) with two lines, already sent to the kitchen.
insert into r000001 (codigo, data, hora) values (5, curdate(), curtime());
insert into r000002 (codigo, cod_mesa, cod_produto, qtde, unitario, total, impresso) values
  (1, 5, '000008', 2, 2.50, 5.00, 1),
  (2, 5, '000006', 0.5, 15.90, 7.95, 1);

use f_auto;

-- One nozzle of GASOLINA COMUM (the product of that name the till has) and
-- a dispensing of it still to charge.
insert into bicos (bico, hexa, combustivel) values (1, '01', 'GASOLINA COMUM');
insert into abastecimentos (registro, canal, hora, total_Lt, total_r, ppu, encerrante, ex) values
  (1001, '01', curtime(), 10, 58.90, 5.89, '0123456', 0);
