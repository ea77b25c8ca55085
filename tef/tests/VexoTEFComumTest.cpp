/*
 * Checks the text record that TEF requests and answers share, from single lines up to whole files
 * and the properties taken from them. Values enter as lines of key and text, through
 * GravaInformacao or a file. An answer's properties follow its lines only after
 * ConteudoToProperty, which most tests call themselves, while LeArquivo on an answer leaves them
 * filled. Text is UTF-8 in memory and Windows-1252 in the files written, which is why expected
 * bytes are spelled as escapes. The tests share no state, and those that need files use a
 * temporary folder of their own.
 */
#include <gtest/gtest.h>

#include "fiscal/base/VexoUtil.h"
#include "tef/VexoTEFComum.h"
#include "tef/VexoTEFDClass.h"
#include "testing/TestTools.h"

namespace {

TEST(TEFRegistro, KeysAreZeroFilledIdentificationAndSequence) {
  EXPECT_EQ(NomeCampo(1, 0), "001-000");
  EXPECT_EQ(NomeCampo(29, 12), "029-012");
  // Three digits are a minimum: a longer identification is kept whole, not cut.
  EXPECT_EQ(NomeCampo(7969, 0), "7969-000");
}

TEST(TEFRegistro, LinesAreSplitAtTheirFirstSeparator) {
  struct Caso {
    const char* Linha;
    int Identificacao, Sequencia;
    const char* Valor;
  };
  // Only the first separator splits, so "a = b" stays whole as a value. An identification of two
  // digits reads as 0 while its sequence is still read, yet four digits with a leading zero give
  // 29. A line without a separator gives zeros and no value.
  for (const Caso& c : {Caso{"001-000 = CRT", 1, 0, "CRT"}, Caso{"001-000 =", 1, 0, ""},
                        Caso{"029-001 = a = b", 29, 1, "a = b"}, Caso{"29-001 = x", 0, 1, "x"},
                        Caso{"0029-001 = x", 29, 1, "x"}, Caso{"sem separador", 0, 0, ""}}) {
    TVexoTEFLinha linha;
    linha.SetLinha(c.Linha);
    EXPECT_EQ(linha.Identificacao(), c.Identificacao) << c.Linha;
    EXPECT_EQ(linha.Sequencia(), c.Sequencia) << c.Linha;
    EXPECT_EQ(linha.Informacao().GetAsString(), c.Valor) << c.Linha;
  }
}

TEST(TEFRegistro, WritingAFieldReplacesItAndAnEmptyValueDeletesIt) {
  TVexoTEFArquivo arquivo;
  arquivo.GravaInformacao(10, 0, "REDE");
  arquivo.GravaInformacao(10, 0, "CIELO");
  arquivo.GravaInformacao(1, 0, "123");
  // Three writes leave two lines, because the second write to 010-000 replaced the first.
  ASSERT_EQ(arquivo.Count(), 2);
  EXPECT_EQ(arquivo.Conteudo()[0], "001-000 = 123");  // ascending text order
  EXPECT_EQ(arquivo.LeInformacao(10, 0).GetAsString(), "CIELO");
  arquivo.GravaInformacao(10, 0, "");
  EXPECT_EQ(arquivo.AchaLinha(10, 0), -1);
  // An absent field reads as one blank, its numbers as 0.
  EXPECT_EQ(arquivo.LeInformacao(10, 0).GetAsString(), " ");
  EXPECT_EQ(arquivo.LeInformacao(10, 0).GetAsInteger(), 0);
  // A key a file repeats is replaced whole.
  arquivo.Conteudo().Add("010-000 = A");
  arquivo.Conteudo().Add("010-000 = B");
  arquivo.GravaInformacao(10, 0, "C");
  EXPECT_EQ(arquivo.Conteudo().Text(), "001-000 = 123\r\n010-000 = C\r\n");
}

TEST(TEFRegistro, RequestFieldsAreWrittenInTheirFormats) {
  TVexoTEFDReq req;
  req.SetHeader("CRT");
  // A zero ID or total writes no line at all, so the field is absent rather than "0".
  req.SetID(0);
  req.SetValorTotal(0);
  EXPECT_EQ(req.Conteudo.AchaLinha(1, 0), -1);
  EXPECT_EQ(req.Conteudo.AchaLinha(3, 0), -1);
  // Amounts are written in cents without a separator: 12.34 gives 1234. At least three digits are
  // kept, so 0.05 gives 005.
  req.SetValorTotal(12.34);
  EXPECT_EQ(req.Conteudo.LeInformacao(3, 0).GetAsString(), "1234");
  req.SetValorTotal(0.05);
  EXPECT_EQ(req.Conteudo.LeInformacao(3, 0).GetAsString(), "005");
  // Unlike the total, a zero currency is a value in its own right and is written.
  req.SetMoeda(0);
  EXPECT_EQ(req.Conteudo.LeInformacao(4, 0).GetAsString(), "0");
  // Only the digits of the document are kept; the dot and the dash go.
  req.SetDocumentoVinculado("12.345-6");
  EXPECT_EQ(req.Conteudo.LeInformacao(2, 0).GetAsString(), "123456");
  req.SetNSU(" 777 ");
  EXPECT_EQ(req.Conteudo.LeInformacao(12, 0).GetAsString(), "777");
  // One moment fills two fields: the day, month and year in 022, and the hour, minute and second
  // in 023.
  req.SetDataHoraTransacaoComprovante(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
  EXPECT_EQ(req.Conteudo.LeInformacao(22, 0).GetAsString(), "05032024");
  EXPECT_EQ(req.Conteudo.LeInformacao(23, 0).GetAsString(), "140709");
  EXPECT_EQ(req.Conteudo.Conteudo()[0], "000-000 = CRT");
}

TEST(TEFRegistro, FileRoundTripAndMissingFile) {
  fake::TempDir pasta;
  TVexoTEFArquivo arquivo;
  arquivo.GravaInformacao(0, 0, "CRT");
  arquivo.GravaInformacao(40, 0, "Administradora São João");
  arquivo.GravarArquivo(pasta.File("req.001"), true);
  // Written in the ANSI code page, lines ended by CR LF.
  EXPECT_EQ(ReadFileBytes(pasta.File("req.001")), "000-000 = CRT\r\n040-000 = Administradora S\xE3o Jo\xE3o\r\n");
  TVexoTEFArquivo lido;
  lido.LeArquivo(pasta.File("req.001"));
  EXPECT_EQ(lido.LeInformacao(40, 0).GetAsString(), "Administradora São João");
  try {
    lido.LeArquivo(pasta.File("nada.001"));
    // Reached only if the missing file raised nothing; without it the test would pass in silence.
    FAIL();
  } catch (const EVexoTEFArquivo& e) {
    EXPECT_EQ(std::string(e.what()), "Arquivo: " + pasta.File("nada.001") + " não encontrado");
  }
}

// The encoding is the whole file's: a Windows-1252 file whose bytes happen
// to form UTF-8 in one place is still read as Windows-1252 there, and every
// file is written back with the bytes it was read with.
TEST(TEFRegistro, AFileIsReadInOneEncoding) {
  struct Caso {
    const char* Bytes;
    const char* Valor40;
  };
  // In the first row the lone E3 of the second line is not valid UTF-8, so the file is
  // Windows-1252 and CF BE are two letters. In the second row those bytes alone would be valid
  // UTF-8, but for a letter that could not be written back, so they are read the same way. In the
  // last row the signature does not decide: E3 before "o" breaks UTF-8, and the signature is still
  // kept out of the first key.
  const Caso casos[] = {
      {"040-000 = \xCF\xBE\r\n041-000 = S\xE3o\r\n", "Ï¾"},  // Windows-1252, "Ï¾" alike UTF-8
      {"040-000 = \xCF\xBE\r\n", "Ï¾"},                      // UTF-8 of a letter Windows-1252 has not
      {"040-000 = S\xC3\xA3o Jo\xC3\xA3o\r\n", "São João"},   // UTF-8
      {"040-000 = S\xE3o Jo\xE3o\r\n", "São João"},           // Windows-1252
      {"\xEF\xBB\xBF" "040-000 = S\xC3\xA3o\r\n", "São"},          // UTF-8 with its signature
      {"\xEF\xBB\xBF" "040-000 = S\xE3o \x95\r\n", "São •"},        // a signature on Windows-1252
  };
  fake::TempDir pasta;
  for (const Caso& c : casos) {
    WriteFileBytes(pasta.File("resp.001"), c.Bytes);
    TVexoTEFArquivo lido;
    lido.LeArquivo(pasta.File("resp.001"));
    EXPECT_EQ(lido.LeInformacao(40, 0).GetAsString(), c.Valor40) << c.Bytes;
    // Reading the copy again shows that the bytes written lead the reader to the same letters.
    lido.GravarArquivo(pasta.File("copia.001"));
    TVexoTEFArquivo relido;
    relido.LeArquivo(pasta.File("copia.001"));
    EXPECT_EQ(relido.Conteudo().Text(), lido.Conteudo().Text()) << c.Bytes;
  }
  TVexoTEFArquivo misto;
  WriteFileBytes(pasta.File("resp.001"), "040-000 = \xCF\xBE\r\n041-000 = S\xE3o\r\n");
  misto.LeArquivo(pasta.File("resp.001"));
  misto.GravarArquivo(pasta.File("copia.001"));
  // Here the bytes themselves are compared: CF BE comes back as two bytes, not as the UTF-8 form
  // of two letters.
  EXPECT_EQ(ReadFileBytes(pasta.File("copia.001")), "040-000 = \xCF\xBE\r\n041-000 = S\xE3o\r\n");
}

// A character Windows-1252 has not is written as "?": the lines go in the
// order of what is written, and a line that then repeats another goes once,
// so the file read and written again gives the same bytes.
TEST(TEFRegistro, WhatTheFileCannotCarryKeepsItInOrder) {
  fake::TempDir pasta;
  // The literals are split because a hex escape takes in every hex digit that follows, and
  // "\xBF040" would be one escape. Only the signature that opens the file is removed; the second
  // one stays as a character of its line.
  WriteFileBytes(pasta.File("resp.001"), "\xEF\xBB\xBF" "040-000 = \xCE\xA9\r\n\xEF\xBB\xBF" "0 = 3\r\n"
                                         "040-000 = \xCE\xA8\r\n100-000 = x\r\n");
  TVexoTEFArquivo lido;
  lido.LeArquivo(pasta.File("resp.001"));
  lido.GravarArquivo(pasta.File("copia.001"));
  const std::string escrito = ReadFileBytes(pasta.File("copia.001"));
  // Both Greek letters become "?", so their two lines are now equal and one is kept. The inner
  // signature becomes "?" as well, and "?" sorts after the digits, which puts that line last.
  EXPECT_EQ(escrito, "040-000 = ?\r\n100-000 = x\r\n?0 = 3\r\n");
  TVexoTEFArquivo relido;
  relido.LeArquivo(pasta.File("copia.001"));
  relido.GravarArquivo(pasta.File("de-novo.001"));
  EXPECT_EQ(ReadFileBytes(pasta.File("de-novo.001")), escrito);
}

// A count the answer states is bounded by the lines it holds: a damaged or
// hostile count neither loops nor fills memory, at every read of the file.
TEST(TEFRespostaArquivo, StatedCountsGoNoFurtherThanTheLinesTheFileHolds) {
  fake::TempDir pasta;
  // The same count is stated for the instalments in 018 and for the receipt lines in 028, while
  // the file holds one instalment and three lines.
  for (const char* contagem : {"2000000", "999999999", "100000"}) {
    std::string texto = "000-000 = CRT\r\n009-000 = 0\r\n011-000 = 11\r\n018-000 = ";
    texto += contagem;
    texto += "\r\n019-001 = 10042024\r\n020-001 = 5000\r\n021-001 = 111\r\n028-000 = ";
    texto += contagem;
    texto += "\r\n029-001 = \"LINHA 1\"\r\n029-002 = LINHA 2\r\n029-003 = LINHA 3\r\n";
    WriteFileBytes(pasta.File("resp.001"), texto);
    TVexoTEFDRespTXT r;
    r.LeArquivo(pasta.File("resp.001"));
    ASSERT_EQ(r.ImagemComprovante1aVia.Count(), 3) << contagem;
    EXPECT_EQ(r.ImagemComprovante1aVia[2], "LINHA 3");
    // No lines follow the first via, so the second is a copy of it.
    EXPECT_EQ(r.ImagemComprovante2aVia.Text(), r.ImagemComprovante1aVia.Text());
    EXPECT_TRUE(r.Confirmar);
    ASSERT_EQ(r.Parcelas.Count(), 1) << contagem;
    EXPECT_DOUBLE_EQ(r.Parcelas[0]->Valor, 50);
  }
  TVexoTEFDRespTXT negativo;
  // A negative count reads as no receipt, even with a line present, and leaves nothing to confirm.
  negativo.Conteudo.GravaInformacao(28, 0, "-3");
  negativo.Conteudo.GravaInformacao(29, 1, "LINHA 1");
  negativo.ConteudoToProperty();
  EXPECT_EQ(negativo.ImagemComprovante1aVia.Count(), 0);
  EXPECT_FALSE(negativo.Confirmar);
}

TEST(TEFRespostaArquivo, StatusZeroOrP1IsApproved) {
  struct Caso {
    const char* Status;
    bool Aprovada, Sucesso;
  };
  // TransacaoAprovada ignores blanks around the status and the case of its letters, while Sucesso
  // asks for exactly "0". So " 0 " and "P1" are approved without Sucesso.
  for (const Caso& c : {Caso{"0", true, true}, Caso{" 0 ", true, false}, Caso{"P1", true, false},
                        Caso{"p1", true, false}, Caso{"5", false, false}, Caso{"FF", false, false}}) {
    TVexoTEFDRespTXT r;
    r.Conteudo.GravaInformacao(9, 0, c.Status);
    r.ConteudoToProperty();
    EXPECT_EQ(r.TransacaoAprovada(), c.Aprovada) << c.Status;
    EXPECT_EQ(r.Sucesso, c.Sucesso) << c.Status;
  }
}

TEST(TEFRespostaArquivo, AReceiptWithoutSecondViaPrintsTheFirstTwice) {
  TVexoTEFDRespTXT r;
  r.Conteudo.GravaInformacao(28, 0, "3");
  r.Conteudo.GravaInformacao(29, 1, "\"LINHA 1\"");
  r.Conteudo.GravaInformacao(29, 2, "LINHA 2");
  // A quote is removed even when its partner is missing.
  r.Conteudo.GravaInformacao(29, 3, "\"LINHA 3");
  r.ConteudoToProperty();
  ASSERT_EQ(r.ImagemComprovante1aVia.Count(), 3);
  EXPECT_EQ(r.ImagemComprovante1aVia[0], "LINHA 1");
  EXPECT_EQ(r.ImagemComprovante1aVia[2], "LINHA 3");
  EXPECT_EQ(r.ImagemComprovante2aVia.Text(), r.ImagemComprovante1aVia.Text());
  EXPECT_TRUE(r.Confirmar);
  // A second via follows the first while its lines are not blank.
  r.Conteudo.GravaInformacao(29, 4, "VIA 2");
  r.Conteudo.GravaInformacao(29, 5, " ");
  r.Conteudo.GravaInformacao(29, 6, "DEPOIS");
  // Converting the same record again rebuilds the lists; otherwise the second via would still hold
  // the three lines copied before.
  r.ConteudoToProperty();
  ASSERT_EQ(r.ImagemComprovante2aVia.Count(), 1);
  EXPECT_EQ(r.ImagemComprovante2aVia[0], "VIA 2");
}

TEST(TEFRespostaArquivo, TransactionKindsGiveDebitCreditAndInstalments) {
  TVexoTEFDRespTXT r;
  // Kind 40 is enough by itself to give debit in instalments by parcADM, with no instalment lines
  // present.
  r.Conteudo.GravaInformacao(11, 0, "40");
  r.ConteudoToProperty();
  EXPECT_TRUE(r.Debito);
  EXPECT_FALSE(r.Credito);
  EXPECT_EQ(r.TipoOperacao, opParcelado);
  EXPECT_EQ(r.ParceladoPor, parcADM);

  r.Conteudo.GravaInformacao(11, 0, "11");
  // The lines of an instalment share a sequence that starts at 1, while Parcelas starts at 0:
  // 020-002 with 5001 cents becomes Parcelas[1] with 50.01.
  r.Conteudo.GravaInformacao(18, 0, "2");
  r.Conteudo.GravaInformacao(19, 1, "10042024");
  r.Conteudo.GravaInformacao(20, 1, "5000");
  r.Conteudo.GravaInformacao(21, 1, "111");
  r.Conteudo.GravaInformacao(19, 2, "10052024");
  r.Conteudo.GravaInformacao(20, 2, "5001");
  r.ConteudoToProperty();
  EXPECT_TRUE(r.Credito);
  EXPECT_EQ(r.TipoOperacao, opParcelado);
  ASSERT_EQ(r.Parcelas.Count(), 2);
  EXPECT_DOUBLE_EQ(r.Parcelas[1]->Valor, 50.01);
  EXPECT_EQ(r.Parcelas[0]->NSUParcela, "111");
  // The due date is written day first, so 10052024 is the tenth of May.
  EXPECT_EQ(r.Parcelas[1]->Vencimento, EncodeDate(2024, 5, 10));
}

TEST(TEFRespostaArquivo, AssignCarriesThePaymentIndexAndOrderThroughTheirLines) {
  TVexoTEFDRespTXT origem;
  origem.Conteudo.GravaInformacao(9, 0, "0");
  origem.Conteudo.GravaInformacao(12, 0, "NSU1");
  origem.SetIndiceFPG_ECF("03");
  origem.SetOrdemPagamento(2);
  origem.SetCNFEnviado(true);
  origem.TipoGP = gpPayGo;
  // The NSU was given only as a line, and this call makes it a property.
  origem.ConteudoToProperty();
  TVexoTEFDRespTXT copia;
  copia.Assign(origem);
  EXPECT_EQ(copia.IndiceFPG_ECF(), "03");
  EXPECT_EQ(copia.OrdemPagamento(), 2);
  EXPECT_TRUE(copia.CNFEnviado());
  EXPECT_EQ(copia.TipoGP, gpPayGo);
  EXPECT_EQ(copia.NSU, "NSU1");
  // The lines are copied along with the properties, so a record saved from the copy keeps these
  // marks.
  EXPECT_EQ(copia.Conteudo.LeInformacao(899, 1).GetAsString(), "S");
}

TEST(TEFPendentes, TotalsAndTheBalanceStillToRegister) {
  TVexoTEFDRespostasPendentes pendentes;
  auto* a = new TVexoTEFDRespTXT;
  a->ValorTotal = 30;
  a->Saque = 10;
  a->Desconto = 1.5;
  auto* b = new TVexoTEFDRespTXT;
  b->ValorTotal = 20.004;
  b->SetOrdemPagamento(1);  // registered already
  pendentes.Add(a);
  pendentes.Add(b);
  // The withdrawal is taken off and the sum rounded to cents: 30 - 10 + 20.004 is 40.004, hence
  // 40. The discount is not part of it and is given apart, as a negative number.
  EXPECT_DOUBLE_EQ(pendentes.TotalPago(), 40);
  EXPECT_DOUBLE_EQ(pendentes.TotalDesconto(), -1.5);
  pendentes.SaldoAPagar = 100;
  // Only the response not registered counts: 30 - 10 + 1.5.
  EXPECT_DOUBLE_EQ(pendentes.SaldoRestante(), 78.5);
}

}  // namespace
