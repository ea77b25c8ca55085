#include "sale/OrigemDaVenda.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/ConsumoMesa.h"
#include "app/Posto.h"
#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/RegistrosVenda.h"

namespace {

// Nothing of the document taken yet (a table's lines may be going in).
bool Tomando(TEstadoOrigem estado) { return estado == eoLivre || estado == eoTomando || estado == eoLivreSemItens; }

bool EmCommit(TEstadoOrigem estado) {
  return estado == eoTomandoCommit || estado == eoDevolvendoCommit || estado == eoCancelandoCommit;
}

// Whether the sale holds its document, as the back office shows it
// (`situacao`); after a step noted committing with its transaction's name,
// as the server says of that transaction. Only a step noted before the till
// named them can be one no till can know: `pergunta` answers it. The log
// names the sale `venda`.
TPosse PosseDaVenda(const TCaixaDaVenda& caixa, const std::string& venda, TOrigemVenda& o, TNaRetaguarda situacao,
                    const std::function<bool()>& pergunta) {
  if (EmCommit(o.Estado) && !o.Commit.Xid.empty()) return PosseDoCommit(caixa, venda, o);
  const TPosse posse = Posse(o, situacao);
  if (posse != TPosse::Incerta) return posse;
  return pergunta() ? TPosse::Sim : TPosse::Nao;
}

// A sentence without its closing period, to go on in a longer one.
std::string SemPonto(std::string texto) {
  if (!texto.empty() && texto.back() == '.') texto.pop_back();
  return texto;
}

// Why a step on the document failed, for the cashier: what failed on the
// till's own database when it did not take the step's note, else `motivo`
// (the server's failure in the cashier's words).
std::string MotivoDoPasso(const std::exception& e, const std::string& motivo) {
  return dynamic_cast<const ENaoAnotado*>(&e) ? SemPonto(FalhaDoBancoDoCaixa(e.what())) : motivo;
}

// A table or tab as the cashier reads it.
std::string NomeDaMesa(const TConsumoMesa& consumo) {
  return std::string(consumo.Comanda ? "comanda " : "mesa ") + IntToStr(consumo.Numero);
}

}  // namespace

// ============================================================ the sale's marks

std::string TOrigemDaVenda::Marca() const { return MarcaDaVenda(FCaixa.Ajustes().Caixa, FVenda.NumeroVenda); }

std::vector<int64_t> TOrigemDaVenda::Abastecimentos() const {
  std::vector<int64_t> registros;
  for (const TItemVenda& l : FVenda.Itens.Linhas())
    if (l.Ativo() && IsInteger(l.Abastecimento) > 0) registros.push_back(IsInteger(l.Abastecimento));
  return registros;
}

void TOrigemDaVenda::Avisa(const std::string& texto) {
  LogPDV(texto);
  FTela.Avisa(texto);
}

bool TOrigemDaVenda::PerguntaPosse(const TOrigemVenda& origem, TNaRetaguarda situacao) {
  const std::string nome = NomeDocumento(origem);
  const std::string texto = "A venda nº " + FVenda.NumeroVenda + " parou no meio da " +
                            (origem.Desistindo() ? "devolução" : "tomada") + " do documento " + nome +
                            ", e ele " + DescreveSituacao(origem, situacao) +
                            ": nada ali diz se foi esta venda ou a de outro caixa.\rConfira nos outros caixas e na "
                            "retaguarda.\rO documento " + nome + " está com esta venda?";
  const bool sim = FTela.Pergunta(texto);
  LogPDV("Venda " + FVenda.NumeroVenda + ": " + nome + " " + DescreveSituacao(origem, situacao) + "; o supervisor disse que " +
         (sim ? "está" : "não está") + " com esta venda");
  return sim;
}

// ============================================================ taken for the sale

bool TOrigemDaVenda::Toma(TOrigemVenda& origem, bool daConciliacao) {
  if (!origem.Retaguarda()) return true;
  const std::string nome = NomeDocumento(origem);
  const TPassoDaVenda passo(FTela, TBaseRemota::Retaguarda);
  // Marked with the till's number only while it is proven held.
  std::string recusa = FCaixa.RecusaDoNumero({}, true);
  if (recusa.empty()) try {
    FVenda.Origem = origem;
    if (!PassoNaRetaguarda(FCaixa.Banco(), FVenda.NumeroVenda, FVenda.Origem, kPassoToma,
                           [retaguarda = FCaixa.Retaguarda, marca = Marca(),
                            conciliacao = daConciliacao ? MarcaDaConciliacao(FCaixa.Ajustes().Caixa) : std::string()](
                               TOrigemVenda& o, const TTrabalhoDoPasso& passo, const TAntesDoCommit& antes) {
                             return TomaDocumento(Retaguarda(retaguarda, passo), o, marca, conciliacao, antes);
                           }))
      recusa = "Documento já importado, concluído ou cancelado em outro caixa: " + nome + ".";
  } catch (const EPassoIncerto& e) {
    // Whether it is this sale's only the back office can say: settled as at
    // a restart, once it answers.
    // The check tells the cashier what it found, or that it could not ask.
    LogPDV("Retaguarda: " + nome + " tomada para a venda " + FVenda.Numero + " sem resposta do commit: " + e.what());
    Acerta(true);
    return false;
  } catch (const ENaoAnotado& e) {
    if (e.Feito) {
      // Taken there, the recovery row noting its commit by name: the sale
      // stays so, for the restart to learn from the back office that it was
      // made and give it back.
      LogPDV("Retaguarda: " + nome + " tomada para a venda " + FVenda.Numero + ", mas não anotada no caixa: " + e.what());
      Avisa("O documento " + nome + " foi tomado na retaguarda para a venda nº " + FVenda.NumeroVenda +
            ", mas o caixa não conseguiu gravar isso.\r" + FalhaDoBancoDoCaixa(e.what()) +
            "\rResolva isso e feche e abra o caixa de novo: a venda será cancelada e o documento ficará na retaguarda "
            "como estava.");
      return false;
    }
    LogPDV("Retaguarda: " + nome + " não tomada para a venda " + FVenda.Numero + ": " + e.what());
    recusa = "O caixa não conseguiu gravar a importação e nada foi importado (" + nome + ").\r" +
             FalhaDoBancoDoCaixa(e.what()) + "\rTente outra vez.";
  } catch (const std::exception& e) {
    LogPDV("Retaguarda: " + nome + " não tomada para a venda " + FVenda.Numero + ": " + e.what());
    recusa = MotivoRetaguarda(e, "o documento") + " e nada foi importado (" + nome + "). Tente outra vez.";
  }
  if (!recusa.empty()) {
    // Nothing of the document is in the sale just opened for it, and the
    // sale holds nothing of the back office.
    LogPDV(recusa);
    FVenda.Origem = TOrigemVenda();
    GravaOrigem(FCaixa.Banco(), FVenda.Origem);
    FTela.Desiste(true);
    FTela.Avisa(recusa);
    return false;
  }
  origem = FVenda.Origem;
  return true;
}

bool TOrigemDaVenda::TomaMesaDaVenda() {
  TOrigemVenda& origem = FVenda.Origem;
  if (!origem.Mesa() || origem.Estado != eoLivre || !origem.Consumo) return true;
  const TConsumoMesa consumo = *origem.Consumo;
  const std::string mesa = NomeDaMesa(consumo);
  const TPassoDaVenda passo(FTela, TBaseRemota::Retaguarda);
  // What the claim found, written off the screen's thread.
  const auto estado = std::make_shared<TEstadoConsumo>(TEstadoConsumo::Intacto);
  bool tomada = false;
  try {
    tomada = PassoNaRetaguarda(FCaixa.Banco(), FVenda.NumeroVenda, origem, kPassoTomaMesa,
                               [retaguarda = FCaixa.Retaguarda, marca = Marca(), estado](
                                   TOrigemVenda& o, const TTrabalhoDoPasso& passo, const TAntesDoCommit& antes) {
                                 return MudaOrigem(retaguarda, passo, o, TMudancaOrigem::Toma, marca, {}, antes,
                                                   estado.get());
                               });
  } catch (const EPassoIncerto& e) {
    // Whether it was taken only the back office can say: settled as at a
    // restart, once it answers. A commit prepared is made.
    RegistraNoLog("A " + mesa + " foi tomada na retaguarda sem resposta do commit: " + e.what());
    FCaixa.Retaguarda.Fecha();
    return ConfereMesaTomada(mesa, origem.Commit.Preparada, "A RETAGUARDA NÃO RESPONDEU");
  } catch (const ENaoAnotado& e) {
    const std::string falha = AnsiUpperCase(MotivoDoPasso(e, ""));
    if (e.Feito) {
      RegistraNoLog("A " + mesa + " foi tomada na retaguarda, mas não foi anotada no caixa: " + e.what());
      return ConfereMesaTomada(mesa, true, falha);
    }
    RegistraNoLog("A " + mesa + " não foi tomada na retaguarda: " + e.what());
    FTela.Exige(falha + "! CONFIRME NOVAMENTE.");
    return false;
  } catch (const std::exception& e) {
    // Not taken: not charged until it is.
    RegistraNoLog("A " + mesa + " não foi tomada na retaguarda: " + e.what());
    FCaixa.Retaguarda.Fecha();
    FTela.Exige(AnsiUpperCase(MotivoRetaguarda(e, "a " + mesa)) + "! CONFIRME NOVAMENTE.");
    return false;
  }
  if (tomada) return true;
  // Sold or changed at another till: nothing of this sale is issued.
  const std::string aviso = AvisoConsumo(consumo, *estado);
  RegistraNoLog(aviso);
  FTela.Desiste(true);
  FTela.Avisa(aviso + "\rA venda foi cancelada.");
  return false;
}

bool TOrigemDaVenda::ConfereMesaTomada(const std::string& mesa, bool feita, const std::string& motivo) {
  TOrigemVenda& origem = FVenda.Origem;
  TAcertoOrigem acerto = TAcertoOrigem::SemResposta;
  try {
    acerto = Acerta(true);
  } catch (const std::exception& e) {
    RegistraNoLog("A " + mesa + " da venda " + FVenda.NumeroVenda + " não foi conferida: " + e.what());
  }
  if (acerto == TAcertoOrigem::Segue && origem.Tomada()) return true;
  if (!FVenda.Aberta) return false;
  const std::string nome = AnsiUpperCase(mesa);
  if (acerto == TAcertoOrigem::Segue)
    FTela.Exige("A " + nome + " NÃO FOI TOMADA! CONFIRME NOVAMENTE.");
  else if (feita)
    FTela.Exige("A " + nome + " FICOU COM ESTA VENDA, MAS " + motivo + "! CONFIRME NOVAMENTE.");
  else
    FTela.Exige(motivo + ": A " + nome + " PODE TER FICADO COM ESTA VENDA! CONFIRME NOVAMENTE.");
  return false;
}

// ============================================================ given back

bool TOrigemDaVenda::Devolve(bool cancela) {
  TOrigemVenda& o = FVenda.Origem;
  // A dispensing being taken for an item: settled first, as at CONFIRMAR.
  if (o.Posto() && !o.Codigo.empty() && !AcertaCobranca()) return false;
  // A fuel station's sale: its dispensings go back together.
  if (o.Tipo == toNenhuma) {
    if (!FCaixa.Ajustes().Posto || Abastecimentos().empty()) return true;
    o = TOrigemVenda{toAbastecimento, "", std::nullopt, eoTomada};
  }
  const bool posto = o.Posto();
  const TPassoDaVenda passo(FTela, posto ? TBaseRemota::Posto : TBaseRemota::Retaguarda);
  auto semResposta = [&](const std::exception& e) {
    RegistraNoLog((posto ? "Base do posto: " : "Retaguarda: ") + NomeDocumento(o) + " da venda " + FVenda.Numero +
                  " não devolvido: " + e.what());
    FTela.Recusa(AnsiUpperCase(MotivoDoPasso(
                     e, posto ? MotivoPosto(e, "o abastecimento") : MotivoRetaguarda(e, "o documento"))) +
                 "! A VENDA CONTINUA ABERTA.");
    return false;
  };
  if (o.Estado == eoDevolvida) return true;
  TPosse posse = Tomando(o.Estado) ? TPosse::Nao : TPosse::Sim;
  if (EmCommit(o.Estado)) {
    // A step whose commit did not answer: the back office tells.
    try {
      const TNaRetaguarda situacao = SituacaoDaOrigem(FCaixa, o, Marca(), Abastecimentos());
      posse = PosseDaVenda(FCaixa, FVenda.NumeroVenda, o, situacao, [&] { return PerguntaPosse(o, situacao); });
    } catch (const std::exception& e) {
      return semResposta(e);
    }
  }
  if (posse == TPosse::Nao) {
    o.Estado = eoDevolvida;
    GravaOrigem(FCaixa.Banco(), o);
    return true;
  }
  // A give-up a stop cut off goes on as it was noted.
  if (o.Estado == eoCancelando || o.Estado == eoCancelandoCommit) cancela = true;
  if (o.Estado == eoDevolvendo || o.Estado == eoDevolvendoCommit) cancela = false;
  const TEstadoOrigem tomada = o.Estado == eoTomadaSemItens ? eoTomadaSemItens : eoTomada;
  const std::vector<int64_t> abastecimentos = Abastecimentos();
  try {
    PassoNaRetaguarda(FCaixa.Banco(), FVenda.NumeroVenda, o, PassoDevolve(cancela, tomada),
                      [retaguarda = FCaixa.Retaguarda, cancela, marca = Marca(), abastecimentos](
                          TOrigemVenda& origem, const TTrabalhoDoPasso& passo, const TAntesDoCommit& antes) {
                        return MudaOrigem(retaguarda, passo, origem,
                                          cancela ? TMudancaOrigem::Cancela : TMudancaOrigem::Devolve, marca,
                                          abastecimentos, antes);
                      });
  } catch (const std::exception& e) {
    return semResposta(e);
  }
  return true;
}

// ============================================================ settled

TAcertoOrigem TOrigemDaVenda::Acerta(bool reinicio, bool conferida) {
  if (!conferida) FConferida = false;
  TOrigemVenda& o = FVenda.Origem;
  if (o.Tipo == toNenhuma) {
    FConferida = true;
    return TAcertoOrigem::Segue;
  }
  const std::string nome = NomeDocumento(o);
  const std::string numero = FVenda.NumeroVenda;
  // A dispensing being taken or given back for one of the sale's items.
  if (o.Posto() && !o.Codigo.empty()) return AcertaAbastecimento(reinicio);
  // A give-up a stop cut off is finished.
  if (o.Desistindo()) {
    if (!FTela.Desiste(o.Estado != eoDevolvendo && o.Estado != eoDevolvendoCommit)) return TAcertoOrigem::SemResposta;
    Avisa("A venda nº " + numero + " estava sendo cancelada" + (reinicio ? " quando o caixa parou" : "") +
          ": o cancelamento foi concluído.");
    return TAcertoOrigem::Desistida;
  }
  const bool importando = Tomando(o.Estado) || o.Estado == eoTomandoCommit || o.Estado == eoTomadaSemItens;
  if (!importando && !reinicio && FConferida) return TAcertoOrigem::Segue;
  if (o.Mesa() && Tomando(o.Estado) && o.Estado != eoLivreSemItens) {
    // Nothing committed, every line in: the confirmation takes the table.
    if (o.Estado != eoLivre) {
      o.Estado = eoLivre;
      GravaOrigem(FCaixa.Banco(), o);
    }
    return TAcertoOrigem::Segue;
  }
  const TPassoDaVenda passo(FTela, TBaseRemota::Retaguarda);
  TNaRetaguarda situacao = TNaRetaguarda::Aberto;
  TPosse posse = TPosse::Nao;
  if (!Tomando(o.Estado)) {
    try {
      situacao = SituacaoDaOrigem(FCaixa, o, Marca(), Abastecimentos());
      posse = PosseDaVenda(FCaixa, FVenda.NumeroVenda, o, situacao, [&] { return PerguntaPosse(o, situacao); });
    } catch (const std::exception& e) {
      LogPDV("Retaguarda: " + nome + " da venda " + numero + " não conferido: " + e.what());
      FConferida = false;
      Avisa(MotivoDoPasso(e, "A retaguarda não respondeu") + ": o documento " + nome + " da venda nº " + numero +
            " não pôde ser conferido.\rEle será conferido quando a venda for confirmada ou cancelada.");
      return TAcertoOrigem::SemResposta;
    }
  }
  FConferida = true;
  if (o.Mesa() && o.Estado == eoTomandoCommit) {
    // Its lines are in the sale: held, it is the sale's; not held, the
    // confirmation takes it again (or is told it went elsewhere).
    o.Estado = posse == TPosse::Sim ? eoTomada : eoLivre;
    GravaOrigem(FCaixa.Banco(), o);
    return TAcertoOrigem::Segue;
  }
  if (!importando) {
    if (posse == TPosse::Sim) return TAcertoOrigem::Segue;
    // Cancelled at the back office, sold elsewhere or gone while the till
    // was down: never sold by this sale, which goes as a plain one.
    const std::string descricao = DescreveSituacao(o, situacao);
    o = TOrigemVenda();
    GravaOrigem(FCaixa.Banco(), o);
    if (!FTela.Desiste(true)) return TAcertoOrigem::SemResposta;
    Avisa("O documento da venda nº " + numero + " (" + nome + ") " + descricao +
          ".\rA venda não pode vendê-lo e foi cancelada; o documento ficou como está na retaguarda.");
    return TAcertoOrigem::Desistida;
  }
  // An import the stop cut off, its items not all in the sale (a table's
  // among its lines): undone, the document given back when this sale holds
  // it, never charged in part.
  // One held is given back: open again, unless the back office had it
  // otherwise before this sale took it.
  const bool devolvido = posse == TPosse::Sim || situacao == TNaRetaguarda::Aberto;
  const std::string descricao = DescreveSituacao(o, situacao);
  if (posse == TPosse::Sim)
    o.Estado = eoTomada;
  else
    o = TOrigemVenda();
  GravaOrigem(FCaixa.Banco(), o);
  if (!FTela.Desiste(false)) return TAcertoOrigem::SemResposta;
  Avisa("A venda nº " + numero + " foi interrompida enquanto importava o documento " + nome + ".\rA venda foi cancelada" +
        (devolvido ? " e o documento ficou na retaguarda como estava: importe-o de novo."
                   : "; o documento não está com ela e " + descricao + "."));
  return TAcertoOrigem::Desistida;
}

TAcertoOrigem TOrigemDaVenda::AcertaAbastecimento(bool reinicio) {
  const std::string nome = NomeDocumento(FVenda.Origem);
  const std::optional<bool> devolvido = AcertaCobranca();
  if (!devolvido) return TAcertoOrigem::SemResposta;
  // A sale opened for it that never got its item: nothing to go on with.
  if (FVenda.Itens.Tamanho() > 0) return TAcertoOrigem::Segue;
  if (!FTela.Desiste(true)) return TAcertoOrigem::SemResposta;
  Avisa((reinicio ? "A venda nº " + FVenda.NumeroVenda + " foi interrompida enquanto cobrava o " + nome + "."
                  : "O " + nome + " não entrou na venda nº " + FVenda.NumeroVenda + ", aberta para ele.") +
        "\rA venda, sem itens, foi cancelada; o abastecimento " +
        (*devolvido ? "voltou a ficar pendente na base do posto." : "ficou como está na base do posto."));
  return TAcertoOrigem::Desistida;
}

std::optional<bool> TOrigemDaVenda::AcertaCobranca() {
  TOrigemVenda& o = FVenda.Origem;
  const int64_t registro = IsInteger(o.Codigo);
  const std::vector<int64_t> doItem = Abastecimentos();
  // Its item in the sale: the sale's. Otherwise, taken (or not given back)
  // for an item the sale never got: pending again.
  const bool vendido = std::find(doItem.begin(), doItem.end(), registro) != doItem.end();
  bool devolvido = false;
  if (!vendido && !Tomando(o.Estado) && o.Estado != eoDevolvida) {
    const TPassoDaVenda passo(FTela, TBaseRemota::Posto);
    try {
      const TNaRetaguarda situacao = SituacaoDaOrigem(FCaixa, o, "", {});
      const TPosse posse =
          PosseDaVenda(FCaixa, FVenda.NumeroVenda, o, situacao, [&] { return PerguntaPosse(o, situacao); });
      if (posse == TPosse::Sim)
        devolvido = PassoNaRetaguarda(FCaixa.Banco(), FVenda.NumeroVenda, o, PassoDevolve(false, eoTomadaSemItens),
                                      [registro](TOrigemVenda&, const TTrabalhoDoPasso& passo,
                                                 const TAntesDoCommit& antes) {
                                        return DevolveAbastecimentos(passo, {registro}, antes);
                                      });
    } catch (const std::exception& e) {
      LogPDV("Base do posto: abastecimento " + o.Codigo + " da venda " + FVenda.NumeroVenda + " não conferido: " + e.what());
      Avisa(MotivoDoPasso(e, "A base do posto não respondeu") + ": o abastecimento " + o.Codigo + " da venda nº " +
            FVenda.NumeroVenda + " não pôde ser conferido.\rEle será conferido quando a venda for confirmada ou cancelada.");
      return std::nullopt;
    }
  }
  o = TOrigemVenda();
  GravaOrigem(FCaixa.Banco(), o);
  return devolvido;
}
