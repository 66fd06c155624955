// Matches the status reports that come back (GSM 03.40 §9.2.2.3 SMS-STATUS-REPORT) with the messages
// sent: by TP-MR and recipient, within a time window, for every part of a concatenated message. A
// message is delivered when all its parts are, failed as soon as one part has failed for good, and
// still trying while a part's service centre keeps trying.
//
// Track a message before its parts go out and give each part's TP-MR (TGSM::SendSMS returns it) as
// soon as it is known: a report that comes before the reference of its part is kept (a bounded
// number of them) and matched then. Not thread-safe: one thread feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"

namespace smskit {

enum TDeliveryState {
  dsWaiting,    // no report yet
  dsTrying,     // the service centre is still trying (a temporary error)
  dsDelivered,  // the recipient has it
  dsFailed,     // it will not be delivered
};
// "waiting", "still trying", "delivered", "failed".
const char* DeliveryStateName(TDeliveryState state);

// What a TP-ST value (GSM 03.40 §9.2.3.15) says: the state and a text ("validity period expired").
struct TDeliveryStatus {
  TDeliveryState State;
  const char* Text;
};
TDeliveryStatus DeliveryStatusOf(std::uint8_t st);

struct TDeliveryPart {
  int Reference = -1;  // TP-MR, -1 until known
  TDeliveryState State = dsWaiting;
  int Status = -1;     // the TP-ST of the last report that counted
};

struct TTrackedMessage {
  int Id = 0;
  std::string Recipient;
  TDateTime Sent = 0;
  std::vector<TDeliveryPart> Parts;
  // Delivered when every part is, failed when one part is, still trying when one part is.
  TDeliveryState State() const;
};

class TDeliveryTracker {
 public:
  static constexpr double kDefaultWindow = 2.0;  // days: reports later than 48 h match nothing
  static constexpr std::size_t kDefaultMaxMessages = 1024;
  static constexpr std::size_t kMaxEarlyReports = 64;

  explicit TDeliveryTracker(TDateTime window = kDefaultWindow, std::size_t maxMessages = kDefaultMaxMessages);

  // A message of `parts` parts to `recipient` sent at `now`; its id. Beyond the bound the oldest
  // message is forgotten.
  int Track(const std::string& recipient, int parts, TDateTime now);
  // The TP-MR of part `part` (0-based) of message `id`; reports kept because they came early are
  // matched now. Returns what they matched (see Match).
  struct TMatch {
    int Id = 0;
    int Part = 0;
    bool Changed = false;  // the part's state changed
  };
  std::vector<TMatch> SetReference(int id, int part, int mr);
  // The message and part a report belongs to, at `now`. A part already delivered or failed is
  // not changed by a repeated report; of two parts sharing a TP-MR the one still waiting takes
  // it. A report that matches nothing is kept for a later SetReference.
  std::optional<TMatch> Match(const TSMSStatusReport& report, TDateTime now);

  const TTrackedMessage* Find(int id) const;

  // Whether two numbers name one recipient: the same digits, or an international and a national
  // form (the shorter, without its leading zeros, ends the longer and has at least 6 digits).
  static bool SameRecipient(const std::string& a, const std::string& b);

 private:
  struct TEarly {
    int MR;
    std::string Recipient;
    std::uint8_t ST;
    TDateTime At;
  };
  std::optional<TMatch> Apply(int mr, const std::string& recipient, std::uint8_t st, TDateTime now);

  TDateTime window_;
  std::size_t maxMessages_;
  int nextId_ = 1;
  std::map<int, TTrackedMessage> messages_;
  std::deque<TEarly> early_;
};

}  // namespace smskit
