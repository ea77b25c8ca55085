// The fiscal components on the data module and its e-mail sender.
#include <gtest/gtest.h>

#include "Ambiente.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "testing/SmtpServer.h"

namespace {

// smtp is declared before ambiente, so the server is already listening when SetUp asks for its
// port, and it is destroyed only after the till that talks to it.
class Email : public ::testing::Test {
protected:
  void SetUp() override {
    // This address is the fallback: it receives the mail when EnviarFEmail gets an empty
    // recipient.
    ambiente.LinhaParametros({{"EMAIL_ENDREC", "gerente@loja.com.br"}});
    ambiente.Configura("Email", "Servidor", "127.0.0.1");
    ambiente.Configura("Email", "Porta", std::to_string(smtp.Port()));
    ambiente.Configura("Email", "Seguranca", "Nenhuma");
    ambiente.Configura("Email", "Usuario", "caixa@loja.com.br");
    ambiente.Configura("Email", "Senha", "segredo");
    ambiente.Inicia();
  }
  fake::SmtpServer smtp;
  TAmbiente ambiente;
};

TEST_F(Email, SemDestinatarioVaiParaOEnderecoDoCaixaESemAnexoSoOTexto) {
  // The attachment path names no file, so the mail must still go out, just without that part.
  frmmodulo->EnviarFEmail("Fechamento", "Segue o fechamento", ambiente.Pasta + "nao-existe.pdf", "");
  const auto mensagens = smtp.Messages();
  ASSERT_EQ(mensagens.size(), 1u);
  EXPECT_EQ(mensagens[0].AuthUser, "caixa@loja.com.br");
  ASSERT_EQ(mensagens[0].Recipients.size(), 1u);
  EXPECT_NE(mensagens[0].Recipients[0].find("gerente@loja.com.br"), std::string::npos);
  EXPECT_NE(mensagens[0].Data.find("Subject: Fechamento"), std::string::npos);
  // The text's 18 bytes encode to 24 characters with no padding, so the search matches it whole
  // whatever follows it in the body.
  EXPECT_NE(mensagens[0].Data.find("U2VndWUgbyBmZWNoYW1lbnRv"), std::string::npos) << mensagens[0].Data;  // the text, Base64
  EXPECT_EQ(mensagens[0].Data.find("nao-existe.pdf"), std::string::npos);
  EXPECT_NE(LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find("FEMAIL - Mensagem enviada com sucesso!"),
            std::string::npos);
}

TEST_F(Email, FalhaSoVaiParaOLog) {
  // Ten refusals are queued instead of one, so that a sender that tried again would still be
  // refused.
  smtp.Refuse("MAIL", std::vector<std::string>(10, "550 recusado"));
  frmmodulo->EnviarFEmail("NFCE", "texto", "", "cliente@exemplo.com.br");
  EXPECT_TRUE(smtp.Messages().empty());
  EXPECT_NE(LeArquivoTexto(ambiente.Pasta + "logPDV.txt").find("FEMAIL - Erro ao enviar a mensagem: "),
            std::string::npos);
}

// STARTTLS is TLS or no send; a security the program does not know is not
// taken as none.
TEST_F(Email, SegurancaSemTLSDisponivelNaoEnviaNada) {
  for (const char* seguranca : {"STARTTLS", "STARTLS"}) {
    // The setting changes after Inicia, so it takes effect only because each send reads it again.
    ambiente.Configura("Email", "Seguranca", seguranca);
    frmmodulo->EnviarFEmail("NFCE", "texto", "", "cliente@exemplo.com.br");
    EXPECT_TRUE(smtp.Messages().empty()) << seguranca;
    // The absence of AUTH shows that the user and password never crossed the unencrypted
    // connection.
    for (const std::string& comando : smtp.Commands()) EXPECT_FALSE(comando.starts_with("AUTH")) << comando;
  }
  // The log is read after both rounds, so it holds one reason for each setting.
  const std::string log = LeArquivoTexto(ambiente.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("STARTTLS: a mensagem não foi enviada sem criptografia."), std::string::npos) << log;
  EXPECT_NE(log.find("segurança de e-mail desconhecida: STARTLS (use SSL, STARTTLS ou Nenhuma)"), std::string::npos)
      << log;
}

}  // namespace
