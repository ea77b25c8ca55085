// A fake NF-e / NFC-e tax authority for tests, on its own SefazServer
// (HTTPS on loopback, the shop's client certificate demanded). It answers
// the layout 4.00 services the way the authority does: service status,
// batch authorisation (synchronous or with a receipt), receipt query,
// protocol query, event reception and number voiding. Each request body is
// first validated against the official schema (a failure is answered 215,
// or 225 for a batch of documents); each answer is built from the request
// (the key, the digest, the sequence, the range), so that protocols match
// the documents. It keeps what it authorised, cancelled and voided, and a
// test may decide, one request at a time, what the next answers say.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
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

  // ---- what it holds
  // The document's current status at the authority (100, 101...); 0 when
  // it does not know the key.
  int DocumentStatus(const std::string& key) const;
  // Requests whose body failed the schema, with the validator's message.
  std::vector<std::string> SchemaFailures() const;

private:
  struct Document {
    int cStat = 0;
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

  // The message of the request's body (unzipped when sent zipped), or ""
  // after recording why it does not follow `schema`.
  std::string ValidMessage(const SefazRequest& request, const std::string& schema);
  std::string Protocol(const std::string& key, const std::string& digest, int cStat);
  std::string NextNumber();
  int Take(std::deque<int>& queue, int fallback);

  const std::string schemaFolder_;
  SefazServer server_;
  mutable std::mutex lock_;
  int status_ = 107;
  int averageSeconds_ = 1;
  std::deque<int> batches_, documents_, receipts_, events_, voidings_;
  std::map<std::string, Document> documentsByKey_;
  std::map<std::string, Batch> batchesByReceipt_;
  std::set<std::string> voided_;
  std::vector<std::string> schemaFailures_;
  long long counter_ = 0;
};

}  // namespace fake
