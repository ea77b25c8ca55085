// VexoTEFComum: the record format every TEF exchange is carried in. A record
// is a list of numbered field lines "NNN-SSS = value" (identification,
// sequence, value), kept in ascending text order: the requests to the
// file-exchange managers, their answers, the backup of every approved
// transaction and the results the library clients copy in, so that the rest
// of the TEF code handles every client alike. Here: the line and file model,
// the transaction response with its sub-records and lists, and the extra
// parameter list of the library clients.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"

// Errors of the TEF code: the base, and file problems.
class EVexoTEFErro : public EVexoException {
public:
  using EVexoException::EVexoException;
};
class EVexoTEFArquivo : public EVexoTEFErro {
public:
  using EVexoTEFErro::EVexoTEFErro;
};

// Runs `Trabalho`, then `Sempre` also when it raised (an error of `Sempre`
// while another one is on its way is dropped).
void Finalmente(const std::function<void()>& Trabalho, const std::function<void()>& Sempre);

// The key of a field: the identification zero-filled to at least 3 digits
// (more digits stay), "-", the sequence zero-filled to exactly 3 digits.
std::string NomeCampo(int Identificacao, int Sequencia);

// The greatest sequence of a field line: no list of repeated lines (receipt
// lines, instalments) runs past it, whatever count an answer states.
inline constexpr int CMaxSequencia = 999;
// Instalment counts have two digits in every client's layout.
inline constexpr int CMaxParcelas = 99;

// The text of a file a TEF manager or this program wrote. The managers
// write Windows-1252 and some UTF-8, so the encoding is decided once for the
// whole file: UTF-8 when the file is well-formed UTF-8 that starts with the
// UTF-8 signature or whose every character Windows-1252 can hold (the record
// is written back in it), Windows-1252 otherwise. Raises EVexoTEFArquivo
// "Arquivo: %s não encontrado".
std::string LerTextoArquivoTEF(const std::string& NomeArquivo);

// A receipt line as the managers write it, without one leading and one
// trailing double quote.
std::string AjustaLinhaImagemComprovante(std::string ALinha);

// One parsed field line.
class TVexoTEFLinha {
public:
  int Identificacao() const { return FIdentificacao; }
  int Sequencia() const { return FSequencia; }
  const std::string& Linha() const { return FLinha; }
  // Splits the text at its first " = " (a line ending in " =" still is a
  // field, with an empty value); a text without it has no value and the
  // numbers 0.
  void SetLinha(const std::string& AValue);
  const std::string& Chave() const { return FChave; }
  TVexoInformacao& Informacao() { return FInformacao; }
  const TVexoInformacao& Informacao() const { return FInformacao; }

private:
  int FIdentificacao = 0;
  int FSequencia = 0;
  std::string FLinha;
  std::string FChave;
  TVexoInformacao FInformacao;
};

// A record file: its lines in ascending text order (a line equal to one
// already there is not added again) and one reusable line object that every
// accessor fills and returns (not to be held across calls).
class TVexoTEFArquivo {
public:
  TVexoTEFArquivo();

  // Deletes the field, then adds it again when the value is not empty: an
  // empty value deletes the field.
  void GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao);
  void GravaInformacao(int Identificacao, int Sequencia, const TVexoInformacao& Informacao);
  void GravaInformacao(const std::string& Chave, const std::string& Informacao);
  // Index of the field's line; -1 when absent.
  int AchaLinha(int Identificacao, int Sequencia) const;
  // The field's line; an absent field reads as a value of one blank (its
  // text is " ", its numbers 0).
  TVexoTEFLinha& LeLinha(int Identificacao, int Sequencia);
  TVexoInformacao& LeInformacao(int Identificacao, int Sequencia);
  // The line object filled from the line at Index.
  TVexoTEFLinha& Linha(int Index);
  int Count() const { return FConteudo.Count(); }
  TStringList& Conteudo() { return FConteudo; }
  const TStringList& Conteudo() const { return FConteudo; }
  void Clear() { FConteudo.Clear(); }

  // Every line followed by CR LF, in the ANSI code page, replacing the file.
  void GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk = false) const;
  // Raises EVexoTEFArquivo "Arquivo: %s não encontrado" when it is missing.
  void LeArquivo(const std::string& NomeArquivo);

private:
  TStringList FConteudo;
  TVexoTEFLinha FLinha;
};

// The values of one field's repeated lines by sequence, kept while a
// response reads its lines once, so that a count the answer states is
// bounded by the lines it holds and costs no search per line.
class TVexoTEFSequencias {
public:
  // Keeps the line's raw value at its sequence (1..CMaxSequencia).
  void Guardar(TVexoTEFLinha& ALinha);
  // The value at the sequence; an absent one reads as one blank, as
  // TVexoTEFArquivo::LeInformacao.
  TVexoInformacao Valor(int Sequencia) const;
  // The highest sequence kept; 0 when none.
  int Maior() const { return FValores.empty() ? 0 : static_cast<int>(FValores.size()) - 1; }
  // A stated count within 0 and the highest sequence kept.
  int Limitar(int Contagem) const { return Contagem < 0 ? 0 : Contagem > Maior() ? Maior() : Contagem; }

private:
  std::vector<std::optional<std::string>> FValores;  // by sequence
};

// Extra parameters of the library clients: lines "id=value".
class TVexoTEFParametros : public TStringList {
public:
  std::string ValueInfo(uint16_t AInfo) const { return Values(std::to_string(AInfo)); }
  // An empty value removes the entry.
  void SetValueInfo(uint16_t AInfo, const std::string& AValue) { SetValues(std::to_string(AInfo), AValue); }
};

// ------------------------------------------------------------ sub-records
// Card data the fiscal document (NFC-e, CF-e) describes the payment with.
class TVexoTEFRespNFCeSAT {
public:
  void Clear() { *this = TVexoTEFRespNFCeSAT(); }
  void Assign(const TVexoTEFRespNFCeSAT& Source) { *this = Source; }

  std::string CodCredenciadora, Autorizacao, Bandeira, CNPJCredenciadora, DonoCartao, DataExpiracao,
      UltimosQuatroDigitos;
};

class TVexoTEFRespParcela {
public:
  TDateTime Vencimento = 0;
  double Valor = 0;
  std::string NSUParcela;
};

class TVexoTEFRespParcelas : public TVexoObjectList<TVexoTEFRespParcela> {
public:
  TVexoTEFRespParcela* Objects(int Index) const { return Items(Index); }
  void Assign(const TVexoTEFRespParcelas& Source);
};

// A bill paid through a banking correspondent.
class TVexoTEFRespCB {
public:
  void Clear() { *this = TVexoTEFRespCB(); }
  void Assign(const TVexoTEFRespCB& Source) { *this = Source; }

  double Acrescimo = 0;
  TDateTime DataPagamento = 0;
  TDateTime DataVencimento = 0;
  double Desconto = 0;
  std::string Documento, NSUCancelamento, NSUTransacaoCB;
  int TipoDocumento = 0;
  double ValorOriginal = 0;
  double ValorPago = 0;
};

class TVexoTEFRespListaCB : public TVexoObjectList<TVexoTEFRespCB> {
public:
  TVexoTEFRespCB* Objects(int Index) const { return Items(Index); }
  void Assign(const TVexoTEFRespListaCB& Source);
  double TotalTitulos = 0;
  double TotalTitulosNaoPago = 0;
};

enum TVexoTEFRespParceladoPor { parcNenhum, parcADM, parcLoja };
enum TVexoTEFRespTipoOperacao { opOutras, opAvista, opParcelado, opPreDatado };

// ------------------------------------------------------------ the response
// The plain fields of a response (copied and reset as one block).
class TVexoTEFRespCampos {
public:
  std::string Agencia, AgenciaDC, Autenticacao;
  std::string ArqRespPendente;
  bool ViaClienteReduzida = false;
  std::string Banco, Cheque, ChequeDC, CMC7;
  std::string CodigoAutorizacaoTransacao, CodigoOperadoraCelular, Conta, ContaDC;
  TDateTime DataCheque = 0, DataHoraTransacaoCancelada = 0, DataHoraTransacaoComprovante = 0,
            DataHoraTransacaoHost = 0, DataHoraTransacaoLocal = 0, DataPreDatado = 0;
  std::string DocumentoPessoa, Finalizacao, Header;
  int ID = 0;
  int Moeda = 0;
  std::string NomeAdministradora, NomeOperadoraCelular, NSU, NSUTransacaoCancelada;
  int64_t NumeroLoteTransacao = 0;
  std::string NumeroRecargaCelular;
  int QtdLinhasComprovante = 0;
  int QtdParcelas = 0;
  std::string Rede, StatusTransacao, TextoEspecialCliente, TextoEspecialOperador;
  char TipoPessoa = ' ';
  int TipoTransacao = 0;
  std::string Trailer, BIN;
  double ValorTotal = 0, ValorOriginal = 0, ValorRecargaCelular = 0, Saque = 0, Desconto = 0, TaxaServico = 0;
  std::string DocumentoVinculado;
  int TipoParcelamento = 0;
  TStringList ImagemComprovante1aVia, ImagemComprovante2aVia;
  TDateTime DataVencimento = 0;
  std::string Instituicao, ModalidadePagto, ModalidadePagtoDescrita, ModalidadePagtoExtenso, CodigoRedeAutorizada;
  bool Debito = false, Credito = false, Digitado = false;
  TVexoTEFRespParceladoPor ParceladoPor = parcNenhum;
  double ValorEntradaCDC = 0;
  TDateTime DataEntradaCDC = 0;
  TVexoTEFRespTipoOperacao TipoOperacao = opOutras;
  TVexoTEFRespNFCeSAT NFCeSAT;
  int IdPagamento = 0, IdRespostaFiscal = 0;
  std::string SerialPOS, Estabelecimento, CodigoBandeiraPadrao;
  bool Confirmar = false;
  std::string QRCode, IdCarteiraDigital, NomeCarteiraDigital, CodigoPSP, NSU_TEF;
  bool Sucesso = false;

protected:
  std::string FArqBackup;
  bool FCNFEnviado = false;
};

// The result of one transaction, whatever the client: its record (Conteudo)
// and the properties ConteudoToProperty reads from it.
class TVexoTEFResp : public TVexoTEFRespCampos {
public:
  TVexoTEFResp() = default;
  virtual ~TVexoTEFResp() = default;
  TVexoTEFResp(const TVexoTEFResp&) = delete;
  TVexoTEFResp& operator=(const TVexoTEFResp&) = delete;

  virtual bool GetTransacaoAprovada() const { return Sucesso; }
  bool TransacaoAprovada() const { return GetTransacaoAprovada(); }
  // The content lines, every property, then ConteudoToProperty of this one.
  virtual void Assign(const TVexoTEFResp& Source);
  virtual void ConteudoToProperty() {}
  // The internal lines 899-SSS the TEF code writes into every response.
  virtual void ProcessarTipoInterno(TVexoTEFLinha& ALinha);
  virtual void Clear();

  // Clear, the file into Conteudo, ConteudoToProperty.
  void LeArquivo(const std::string& NomeArquivo);
  TVexoInformacao& LeInformacao(int Identificacao, int Sequencia) {
    return Conteudo.LeInformacao(Identificacao, Sequencia);
  }

  const std::string& ArqBackup() const { return FArqBackup; }
  void SetArqBackup(const std::string& AValue);
  bool CNFEnviado() const { return FCNFEnviado; }
  // Also writes the line 899-001 ("S" or "N").
  void SetCNFEnviado(bool AValue);

  TVexoTEFArquivo Conteudo;
  TVexoTEFRespListaCB CorrespBancarios;
  TVexoTEFRespParcelas Parcelas;
};

// Responses of a sale, owned.
class TVexoTEFRespostas : public TVexoObjectList<TVexoTEFResp> {
public:
  TVexoTEFResp* Objects(int Index) const { return Items(Index); }
};

// The approved responses not yet confirmed.
class TVexoTEFRespostasPendentes : public TVexoTEFRespostas {
public:
  // The sum of ValorTotal - Saque, rounded to 2 decimals.
  double TotalPago() const;
  // Minus the sum of Desconto, rounded to 2 decimals (a discount is negative).
  double TotalDesconto() const;
};
