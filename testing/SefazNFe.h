// A fake NF-e / NFC-e tax authority for tests, on its own SefazServer
// (HTTPS on loopback, the shop's client certificate demanded). It answers
// the layout 4.00 services the way the authority does: service status,
// batch authorisation (synchronous or with a receipt), receipt query,
// protocol query, event reception, number voiding, taxpayer register query,
// CSC administration and, for the national environment, DF-e distribution.
// Each request body is first validated against the official schema, or
// checked field by field where the package has none (a failure is answered
// 215, or 225 for a batch of documents); each answer is built from the
// request (the key, the digest, the sequence, the range, the identifier,
// the NSU), so that protocols match the documents. It keeps what it
// authorised, cancelled and voided, its taxpayers, their CSCs and what it
// distributes to each CNPJ, and a test may decide, one request at a time,
// what the next answers say. Every service also answers under its full
// SOAP action as the message's namespace (a caller's own send).
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/SefazServer.h"

namespace fake {

class SefazNFe {
public:
  // `schemaFolder`: the official schema package (nfe-4.00).
  explicit SefazNFe(std::string schemaFolder, const SefazServer::Options& options = SefazServer::Options());

  SefazServer& Server() { return server_; }

  // The services table (the till's INI form) whose sections for `model`
  // ("NFCe", "NFe") and state `uf`, homologation and production, and for
  // the national environment ("AN", under the path "/an"), point at this
  // authority; `extraLines`
  // ("key=value" lines) go into the model's sections too.
  std::string ServicesTable(const std::string& model = "NFCe", const std::string& uf = "SP",
                            const std::string& extraLines = "") const;

  // ---- what the next answers say (each queued value serves one request or
  // one document; when none is queued the authority decides as it would)
  // Service status: cStat (107, 108, 109) and the average time in seconds.
  void SetStatus(int cStat, int averageSeconds = 1);
  // The status of the next batch of documents: 103 (received: processed
  // later, even when a synchronous answer was asked for), 104 (processed),
  // or a refusal of the whole batch (225...).
  void QueueBatch(int cStat);
  // The protocol status of the next documents, one per document (100, 110,
  // 150, 301-303, or a refusal such as 204, 539).
  void QueueDocument(int cStat);
  // The status of the next receipt queries before the batch is answered
  // (105: still in processing).
  void QueueReceipt(int cStat);
  // The status of the next events, one per event (135, 136, 155, or a
  // refusal such as 573).
  void QueueEvent(int cStat);
  // The status of the next number voiding (102, or a refusal such as 241).
  void QueueVoiding(int cStat);
  // What the next protocol queries of a known document answer, one per
  // query: 100 answers as it stood at its authorisation (its protocol, no
  // events), as an authority that lags behind its events does.
  void QueueSituation(int cStat);

  // ---- a connection that fails (`service`: "NFeAutorizacao4",
  // "NFeConsultaProtocolo4"...)
  // Requests to the service are dropped unanswered, before the authority
  // sees them, until set back.
  void SetOutOfReach(const std::string& service, bool outOfReach);
  // The next `count` requests to the service are handled as usual, but
  // their answers never reach the caller (the connection is closed).
  void LoseAnswers(const std::string& service, int count);
  // The number of the key was voided (a voiding range holds it).
  bool Voided(const std::string& key) const;

  // ---- the taxpayer register (the test shop is registered in São Paulo)
  struct Taxpayer {
    std::string UF = "SP";
    std::string IE;
    std::string CNPJ;  // or CPF
    std::string CPF;
    std::string Name;
    int Situation = 1;  // 1 enabled
    std::string Street = "RUA DAS FLORES";
    std::string Number = "100";
    std::string District = "CENTRO";
    int Municipality = 3550308;
    std::string MunicipalityName = "SAO PAULO";
    int Cep = 1001000;
  };
  // A query by CNPJ finds every establishment with it (112 for several).
  void RegisterTaxpayer(const Taxpayer& taxpayer);

  // ---- CSC of the NFC-e
  // The active codes (id, code) of a CNPJ root; at most two.
  std::vector<std::pair<int, std::string>> ActiveCscs(const std::string& cnpjRoot) const;

  // ---- DF-e distribution (each CNPJ has its own NSU sequence)
  // The document `key` that this authority authorised, with the events
  // registered for it so far, made of interest to `cnpj`: as summaries
  // (resNFe, resEvento) or whole (nfeProc, procEventoNFe).
  void Share(const std::string& cnpj, const std::string& key, bool summaries);
  // Any document (its text and schema name, "resNFe_v1.01.xsd") for `cnpj`.
  void Distribute(const std::string& cnpj, const std::string& schema, const std::string& xml);

  // ---- what it holds
  // The document's current status at the authority (100, 101...); 0 when
  // it does not know the key.
  int DocumentStatus(const std::string& key) const;
  // Requests whose body failed the schema, with the validator's message.
  std::vector<std::string> SchemaFailures() const;

private:
  struct Document {
    int cStat = 0;
    std::string nfe;                    // the signed NFe element as received
    std::string protNFe;                // the protocol element
    std::vector<std::string> events;    // procEventoNFe elements
    std::set<std::string> eventIds;     // tpEvento + nSeqEvento registered
  };
  struct Batch {
    std::vector<std::string> protocols;  // protNFe elements, answered at 104
    int queriesBefore104 = 0;
  };

  SefazAnswer Status(const SefazRequest& request);
  SefazAnswer Authorisation(const SefazRequest& request);
  SefazAnswer Receipt(const SefazRequest& request);
  SefazAnswer Situation(const SefazRequest& request);
  SefazAnswer Events(const SefazRequest& request);
  SefazAnswer Voiding(const SefazRequest& request);
  SefazAnswer Register(const SefazRequest& request);
  SefazAnswer Csc(const SefazRequest& request);
  SefazAnswer Distribution(const SefazRequest& request);

  // One document of interest to a CNPJ.
  struct Interest {
    long long nsu = 0;
    std::string schema;
    std::string xml;
  };
  struct Mailbox {
    std::vector<Interest> documents;
    long long emptyAt = -1;  // the ultNSU last answered 137, while nothing came since
  };

  // The message of the request's body (unzipped when sent zipped), or ""
  // after recording why it does not follow `schema`.
  std::string ValidMessage(const SefazRequest& request, const std::string& schema);
  // The message, or "" after recording `what` failed with `error`.
  std::string Accepted(const std::string& message, const std::string& what, const std::string& error);
  // Adds a document for `cnpj` under its next NSU (the lock held).
  void AddInterest(const std::string& cnpj, const std::string& schema, const std::string& xml);
  std::string Protocol(const std::string& key, const std::string& digest, int cStat);
  std::string NextNumber();
  bool OutOfReach(const std::string& service) const;
  bool AnswerLost(const std::string& service);
  // Why a cancellation by substitution of `key` by `substitute` is refused
  // (0: accepted); the lock held.
  int SubstituteRefusal(const std::string& key, const std::string& substitute) const;
  int Take(std::deque<int>& queue, int fallback);

  const std::string schemaFolder_;
  SefazServer server_;
  mutable std::mutex lock_;
  int status_ = 107;
  int averageSeconds_ = 1;
  std::deque<int> batches_, documents_, receipts_, events_, voidings_, situations_;
  std::map<std::string, Document> documentsByKey_;
  std::map<std::string, Batch> batchesByReceipt_;
  std::set<std::string> voided_;
  std::set<std::string> outOfReach_;
  std::map<std::string, int> lost_;
  std::vector<Taxpayer> taxpayers_;
  std::map<std::string, std::vector<std::pair<int, std::string>>> cscs_;  // by CNPJ root
  std::map<std::string, Mailbox> interests_;                               // by CNPJ or CPF
  std::vector<std::string> schemaFailures_;
  long long counter_ = 0;
};

}  // namespace fake
