// A till for the sale screen's tests: its folder, database (schema, one
// till row, the shop, payment forms, a small catalogue, a supervisor), the
// data module, and the answerers that take the operator's place.
#pragma once

#include <QApplication>
#include <QTest>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Dialogos.h"
#include "platform/Variants.h"
#include "platform/db/Database.h"
#include "testing/TestTools.h"

class QWindow;
class Tfrmmodulo;
class TfrmVenda;

// Lets pending events and zero-time timers run.
void Processa(int vezes = 5);

class TCaixa {
  std::unique_ptr<fake::TempDir> FTemporaria;

public:
  // A till in a new temporary folder; or in the folder given (ending with
  // "/"), prepared there when `novo`.
  explicit TCaixa(const std::string& pasta = "", bool novo = true);
  ~TCaixa();

  std::string Pasta;  // ends with "/"
  std::string PortaImpressora() const { return Pasta + "impressora.txt"; }

  // Before Inicia: the database and its settings. A setting changed once
  // the program runs is read again, as the program does after changing one.
  TConnection& Banco();
  void Executa(const std::string& sql, const std::map<std::string, Variant>& parametros = {});
  Variant Valor(const std::string& sql);
  void Parametro(const std::string& coluna, const Variant& valor);
  void Produto(const std::string& codigo, const std::string& nome, const std::string& barra, const std::string& unidade,
               double preco, const std::map<std::string, Variant>& outros = {});

  // The program's instance, which the program decides once its data module
  // has started (1: the fiscal one; 0: receipts only, as with "/nf"); set
  // before Inicia.
  int Fiscal = 0;

  // The data module (settings loaded) and the sale form, shown.
  void Inicia();
  TfrmVenda& Venda();
  void Encerra();

  std::vector<TMensagem> Mensagens;
  // The answer to a message by what it says, when this gives one; else the
  // next of Respostas (then: OK, or No).
  std::function<std::optional<TRespostaMensagem>(const TMensagem&)> Responde;
  std::deque<TRespostaMensagem> Respostas;
  // KDialog's texts, and its answers (then: No); InputQuery's typed values
  // (then: given up); and any other form's driver.
  std::vector<std::string> Dialogos;
  std::deque<bool> RespostasDialogo;
  std::function<void(const std::string& texto)> AoDialogo;  // called as each KDialog shows
  std::deque<std::string> Entradas;
  std::function<void(QDialog&)> Formulario;
  // The notices, as the screen shows them (lines split by LF).
  std::vector<std::string> Avisos;
  std::function<void(const std::string& texto)> AoAviso;  // called as each notice shows
  bool Mostrou(const std::string& texto) const;

private:
  std::unique_ptr<TConnection> FBanco;
  std::unique_ptr<Tfrmmodulo> FModulo;
  std::unique_ptr<TfrmVenda> FVenda;
};

// The till folder (ending with "/") prepared as the run command prepares
// it ("quorsys -prepara" with `chaves`, such as "-demo"), its first operator
// ANA with password 12; the program's status. The program's command line is
// the till's plain one afterwards.
int PreparaComoORun(const std::string& pasta, std::vector<std::string> chaves);

// A key as the window system hands it over: its code and what it types.
struct TTeclaDigitada {
  int Codigo;
  QString Texto;
};
// The keys of a text as a scanner types them ("\r" is Enter), and a
// function key.
std::vector<TTeclaDigitada> Teclas(const QString& texto);
TTeclaDigitada TeclaF(int n);
// Posted to the window as the window system hands them over (to the
// window, which gives each to what has the focus when it is handled):
// handled the next time the program lets pending events run. Without a
// window: to the one that has the keyboard now.
void TeclasChegam(QWindow* janela, const std::vector<TTeclaDigitada>& teclas);
void TeclasChegam(QWidget& janela, const std::vector<TTeclaDigitada>& teclas);

// The operator at the sale screen.
void Digita(QWidget* campo, const QString& texto);
void Enter(QWidget* campo);
void Tecla(QWidget* alvo, int tecla, Qt::KeyboardModifiers mod = Qt::NoModifier);
std::string Mensagem(const TfrmVenda& venda);

