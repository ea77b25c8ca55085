#include "sale/CancelamentoNFCe.h"

#include "app/Aplicacao.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "report/Relatorio.h"

namespace {

std::string ParametroTexto(const char* coluna) {
  return frmmodulo->RetornaStringTabela(coluna, "PARAMETROS", iNumCaixa, "COD_CAIXA");
}

std::string Citado(const std::string& texto) {
  std::string r = "'";
  for (char c : texto) r += c == '\'' ? std::string("''") : std::string(1, c);
  return r + "'";
}

}  // namespace

std::string PastaNFCeDaVenda(double data) {
  TArquivosConfNFe& arquivos = frmmodulo->VEXONFCe->Configuracoes().Arquivos();
  return PathWithDelim(arquivos.GetPathNFe(data, OnlyNumber(emitente_cnpj), OnlyNumber(emitente_ie), 55));
}

std::string ArquivoNFCeDaVenda(const std::string& chave, double data) {
  return PastaNFCeDaVenda(data) + Trim(chave) + "-nfe.xml";
}

std::string ArquivoNFCe(const std::string& pasta, const std::string& chave) {
  TArquivosConfNFe& arquivos = frmmodulo->VEXONFCe->Configuracoes().Arquivos();
  const std::string anterior = arquivos.PathNFe;
  // The key's year and month (digits 3 to 6, "AAMM").
  const std::string digitos = OnlyNumber(chave);
  const TDateTime mes = digitos.size() == 44 ? EncodeDate(2000 + StrToIntDef(digitos.substr(2, 2), 0),
                                                          StrToIntDef(digitos.substr(4, 2), 1), 1)
                                             : Now();
  arquivos.PathNFe = pasta;
  const std::string arquivo =
      PathWithDelim(arquivos.GetPathNFe(mes, OnlyNumber(emitente_cnpj), OnlyNumber(emitente_ie), 55)) + digitos +
      "-nfe.xml";
  arquivos.PathNFe = anterior;
  return arquivo;
}

TCancelamentoNFCe CancelaNFCe(const std::string& arquivo, const std::string& justificativa) {
  TVexoNFe& nfe = *frmmodulo->VEXONFCe;
  TConfiguracoesNFe& cfg = nfe.Configuracoes();
  TCancelamentoNFCe r;
  // Configured again whatever the outcome.
  struct TReconfigura {
    ~TReconfigura() {
      try {
        frmmodulo->ConfigurarNFCe();
      } catch (const std::exception&) {
      }
    }
  } reconfigura;

  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
  NotaFiscal& nota = *nfe.NotasFiscais()[0];
  r.nNF = nota.NFe.Ide.nNF;
  TInfEventoCollection& eventos = nfe.EventoNFe().Evento;
  eventos.Clear();
  TInfEvento& evento = eventos.New()->InfEvento;
  evento.chNFe = nota.NumID();
  evento.dhEvento = Now();
  evento.tpEvento = teCancelamento;
  evento.detEvento.xJust = justificativa;
  cfg.Arquivos().PathNFe = ParametroTexto("NFCE_PATHSALVAR");
  nfe.EnviarEvento(1);
  r.cStatLote = nfe.WebServices().EnvEvento.cStat;
  if (nfe.WebServices().EnvEvento.EventoRetorno().retEvento.Count() > 0) {
    const TRetInfEvento& resposta = nfe.WebServices().EnvEvento.EventoRetorno().retEvento[0]->RetInfEvento;
    r.cStatEvento = resposta.cStat;
    r.xMotivo = resposta.xMotivo;
  }
  if (r.cStatLote != 128 || r.cStatEvento != 135) return r;

  // Registered: the authority's own word on the document.
  const std::string chave = nota.NFe.procNFe.chNFe.empty() ? nota.NumID() : nota.NFe.procNFe.chNFe;
  eventos.Clear();
  nfe.NotasFiscais().Clear();
  nfe.NotasFiscais().LoadFromFile(arquivo);
  NotaFiscal& recarregada = *nfe.NotasFiscais()[0];
  cfg.Geral().Salvar = false;
  try {
    nfe.WebServices().Consulta.SetNFeChave(chave);
    nfe.WebServices().Consulta.Executar();
  } catch (const std::exception&) {
    r.ConsultaFalhou = true;
    return r;
  }
  r.cStatConsulta = nfe.WebServices().Consulta.cStat;
  r.Chave = chave;
  r.Protocolo = nfe.WebServices().Consulta.Protocolo;
  r.vNF = recarregada.NFe.Total.ICMSTot.vNF.ToDouble();
  if (!r.Cancelada()) return r;
  DeleteFile(arquivo);
  cfg.Arquivos().PathNFe = ParametroTexto("NFCE_PASTA_CANCELADAS");
  recarregada.GravarXML();
  return r;
}

void ImprimeCancelamento(const std::string& numero, const std::string& chave, const std::string& protocolo,
                         double valor) {
  TRelatorio relatorio;
  relatorio.CarregarModelo(Application::Folder() + "Report/ImpCancelamento.fr3");
  relatorio.SetVariavel("numero", Citado(numero));
  relatorio.SetVariavel("chave", Citado(chave));
  relatorio.SetVariavel("protocolo", Citado(protocolo));
  relatorio.SetVariavel("valor", Citado(FormatFloat("#,##0.00", valor)));
  relatorio.SetVariavel("hora", Citado(FormatDateTime("dd/mm/yy hh:nn:ss", Now())));
  if (!relatorio.Preparar()) return;
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarDialogo = false;
  opcoes.NomeDocumento = "Cancelamento " + numero;
  relatorio.Documento().Imprimir(opcoes);
}
