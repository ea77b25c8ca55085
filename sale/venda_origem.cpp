// The sale screen as the sale's model sees it (TelaDaVenda.h): the message
// line, its warnings and questions, and the give-up it runs.
#include "app/Dialogos.h"
#include "sale/venda.h"

namespace {

const QColor& Cor(TTomMensagem tom) {
  switch (tom) {
    case TTomMensagem::Espera: return clYellow;
    case TTomMensagem::Erro: return clRed;
    case TTomMensagem::Normal: break;
  }
  return clWhite;
}

}  // namespace

void TfrmVenda::Mensagem(const std::string& texto, TTomMensagem tom) { Imprime_display(texto, Cor(tom)); }

void TfrmVenda::MensagemAnterior() { Imprime_display_anterior(); }

void TfrmVenda::Recusa(const std::string& texto) {
  FocoCodigo();
  MostraRecusa(texto);
}

void TfrmVenda::Avisa(const std::string& texto) {
  MessageBox(texto, "Atenção", TBotoesMensagem::bmOk, TIconeMensagem::imAviso);
}

bool TfrmVenda::Pergunta(const std::string& texto) {
  return MessageBox(texto, "Atenção", TBotoesMensagem::bmSimNao, TIconeMensagem::imAviso) == TRespostaMensagem::rmSim;
}

bool TfrmVenda::PerguntaObrigatoria(const std::string& texto) {
  // Only its buttons answer it: anything but "Não" goes on.
  return MessageBox(texto, "Atenção", TBotoesMensagem::bmSimOuNao, TIconeMensagem::imAviso) !=
         TRespostaMensagem::rmNao;
}

bool TfrmVenda::Desiste(bool cancela) {
  DesistirDaVenda(cancela);
  return !Venda.Aberta;
}

void TfrmVenda::RetaguardaSilenciosa(const std::string& causa) { CozinhaSemRetaguarda(causa); }

bool TfrmVenda::TentaRetaguardaOutraVez(const std::string& texto) {
  return MessageBox(texto, "Erro", TBotoesMensagem::bmSimNao, TIconeMensagem::imErro) == TRespostaMensagem::rmSim;
}

void TfrmVenda::AvisaRetaguardaFora(const std::string& texto) {
  MessageBox(texto, "Erro", TBotoesMensagem::bmOk, TIconeMensagem::imErro);
}
