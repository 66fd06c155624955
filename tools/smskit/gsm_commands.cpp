// smskit info|send|list|read|delete|watch: a GSM modem or phone on a serial line (or the built-in
// simulated one), in readable text or, with --json, JSON (messages as `smskit pdu decode --json`
// shows them).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/sms_commands.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/gsm/ussd.h"
#include "smskit/platform/finally.h"
#include "smskit/platform/sysutils.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/delivery_tracker.h"
#include "smskit/xsms/text_submits.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/device_options.h"
#include "tools/smskit/national_option.h"
#include "tools/smskit/ems.h"
#include "tools/smskit/sm.h"
#include "tools/smskit/pdu_json.h"
#include "tools/smskit/pdu_split.h"

namespace smskit::tool {
namespace {

// Status filters of `smskit list`, by the GSM 07.05 status numbers.
const std::vector<std::pair<std::string, int>> kStatusFilters = {
    {"unread", 0}, {"read", 1}, {"unsent", 2}, {"sent", 3}, {"all", 4}};
// The position is the status number, so the order must match kStatusFilters above.
const char* const kStatusNames[] = {"unread", "read", "unsent", "sent", "all"};

// A storage index: a whole number, 0 or more, that fits an int.
const CLI::Validator kStorageIndex(
    [](std::string& value) {
      int index = 0;
      const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
      return digits && TryStrToInt(value, index) ? std::string()
                                                 : "'" + value + "' is not a storage index (a whole number, 0 or more)";
    },
    "INDEX");

// GSM 07.07 §7.2 <stat>.
const char* RegistrationText(int status) {
  static const char* const texts[] = {"not registered", "registered, home network", "searching",
                                      "registration denied", "unknown", "registered, roaming"};
  // A status outside 0 to 5 must not index the table; it reads as "unknown", just like status 4.
  return status >= 0 && status < 6 ? texts[status] : "unknown";
}

std::string StatusName(int status) {
  // A number without a name is shown as it is, so 7 gives "7" and the -1 that RunRead starts with
  // gives "-1".
  return status >= 0 && status < 5 ? kStatusNames[status] : std::to_string(status);
}

// A listed message's status: a name for 0-3, else unknown with its number (never "all").
std::string ListStatusName(int status) {
  return IsMessageStatus(status) ? kStatusNames[status] : "unknown (" + std::to_string(status) + ")";
}

Json MessageJson(const TSMS* sms) {
  if (sms == nullptr) return nullptr;
  // Cell broadcasts have to be sorted out first: the cast below is unchecked and takes whatever is
  // left to be a TSMS2. A null message has already become a JSON null.
  if (auto* page = dynamic_cast<const TCellBroadcast*>(sms)) return CellBroadcastToJson(*page);
  return SMSToJson(static_cast<const TSMS2&>(*sms));
}

// One line: who, when, what.
std::string Describe(const TSMS* sms) {
  if (sms == nullptr) return "(no message)";
  const Json j = MessageJson(sms);
  // The line is built from the JSON form, so text and JSON output show the same decoding. Where
  // that form has no text, the user data appears as "hex " and its digits, or as "hex " alone if
  // UD is absent too.
  const std::string text = j.contains("text") ? j["text"].get<std::string>() : "hex " + j.value("UD", std::string());
  if (auto* d = dynamic_cast<const TSMSDeliver*>(sms))
    return "from " + d->OA + " at " + j.value("SCTS", std::string()) + ": " + text;
  if (auto* s = dynamic_cast<const TSMSSubmit*>(sms)) return "to " + s->DA + ": " + text;
  if (auto* r = dynamic_cast<const TSMSStatusReport*>(sms))
    return "status report for " + r->RA + ", message reference " + std::to_string(r->MR) + ": status " +
           std::to_string(r->ST) + " at " + j.value("DT", std::string());
  if (auto* p = dynamic_cast<const TCellBroadcast*>(sms))
    return "cell broadcast " + std::to_string(p->MessageIdentifier) + " page " + std::to_string(p->GetPageNumber()) +
           "/" + std::to_string(p->GetPageCount()) + ": " + text;
  // Other message types have no line of their own and are shown by their class name alone.
  return j.value("class", std::string("message"));
}

// One document per line. endl flushes it, so a program reading the output of watch through a pipe
// sees each event at once.
void Print(std::ostream& out, const Json& j) { out << j.dump() << std::endl; }

// --- info

// The +CPMS? answer ("SM",3,20,"SM",3,20,"ME",0,50: memory, used and total for reading,
// writing and receiving, GSM 07.05 §3.2.2) by role; a device may give fewer roles.
Json StorageJson(const std::string& answer) {
  static const char* const roles[] = {"read", "write", "receive"};
  Json j = Json::object();
  TParamReader r(answer);
  for (const char* role : roles) {
    const std::string memory = TrimQuotes(r.Next());
    int used = 0, total = 0;
    if (memory.empty() || !TryStrToInt(r.Next(), used) || !TryStrToInt(r.Next(), total)) break;
    j[role] = {{"memory", memory}, {"used", used}, {"total", total}};
  }
  return j;
}

void RunInfo(TDeviceOptions& o, bool json, std::ostream& out) {
  TDeviceSession session(o);
  TGSM& gsm = session.GSM();
  const char* const names[] = {nullptr, "manufacturer", "model", "revision", "serial"};
  Json j;
  for (int i = 1; i <= 4; ++i) j[names[i]] = gsm.MEId(i);
  TDeviceSession::Pump(0);  // registration lines of the open
  j["registration"] = gsm.GetNetworkStatus();
  TStringList storage;
  gsm.SendATCommand("AT+CPMS?", atfResultOK | atfAnswer | atfFilter, &storage);
  j["storage"] = StorageJson(storage.GetCount() > 0 ? storage[0] : std::string());
  j["format"] = gsm.GetSMSFormat() == kSMSFormatText ? "text" : "PDU";
  if (json) {
    Print(out, j);
    return;
  }
  for (int i = 1; i <= 4; ++i) out << names[i] << ": " << j[names[i]].get<std::string>() << "\n";
  std::string storages;
  for (const auto& [role, m] : j["storage"].items())
    storages += (storages.empty() ? "" : ", ") + role + " " + m["memory"].get<std::string>() + " " +
                std::to_string(m["used"].get<int>()) + "/" + std::to_string(m["total"].get<int>());
  out << "registration: " << RegistrationText(j["registration"].get<int>()) << "\n"
            << "storage: " << (storages.empty() ? "unknown" : storages) << "\n"
            << "message format: " << j["format"].get<std::string>() << std::endl;
}

// --- send

struct TSendOptions {
  std::string To;
  std::string Text;
  std::string EMS;  // a JSON file of the fields of `smskit ems encode`
  TSmartSendOptions Smart;
  bool Report = false;
  std::string Validity;
  std::string Timeout;  // how long the network may take over each message (and, with Wait, the reports)
  bool Wait = false;     // for the status reports, and the outcome in the exit status
  std::string National;
};

// "90" (seconds), "90s", "1500ms", "2m" as milliseconds, from 1 ms to a day.
int ParseTimeout(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  const std::string unit = text.substr(digits);
  struct TUnit {
    const char* Name;
    long long Ms;
  };
  static constexpr TUnit kUnits[] = {{.Name = "", .Ms = 1000}, {.Name = "s", .Ms = 1000}, {.Name = "ms", .Ms = 1},
                                     {.Name = "m", .Ms = 60000}};
  if (digits == 0 || digits > 9) throw UsageError("--timeout: not a time: " + text);
  for (const TUnit& u : kUnits) {
    if (unit != u.Name) continue;
    const long long ms = std::stoll(text.substr(0, digits)) * u.Ms;
    if (ms < 1 || ms > 86400000LL) throw UsageError("--timeout: from 1 ms to a day: " + text);
    return static_cast<int>(ms);
  }
  throw UsageError("--timeout: unit must be ms, s or m: " + text);
}

constexpr int kReportWait = 300000;  // ms for the status reports of send --wait without --timeout

// The status reports of what send sent: stored ones (+CDSI, the T260's +CDS with an index) are read,
// matched and deleted; a line per part as its state changes, then the whole message.
class TDelivery {
 public:
  TDelivery(TGSM& gsm, std::string to, int parts, bool json, std::ostream& out)
      : gsm_(gsm), to_(std::move(to)), parts_(parts), json_(json), out_(out) {
    id_ = tracker_.Track(to_, parts, Now());
    gsm_.OnUnsolicitedSMS = [this](TObject*, int index, TSMS* sms) {
      if (index < 0) {
        if (auto* r = dynamic_cast<TSMSStatusReport*>(sms)) Report(*r);
        return;
      }
      try {
        std::unique_ptr<TSMS2> stored = gsm_.ReadSMS(index);
        if (auto* r = dynamic_cast<TSMSStatusReport*>(stored.get())) {
          Report(*r);
          gsm_.DeleteSMS(index);
        }
      } catch (const std::exception&) {
        // Not readable now; the report may come again or the wait ends.
      }
    };
  }
  ~TDelivery() { gsm_.OnUnsolicitedSMS = nullptr; }

  void Sent(int part, int mr) {
    for (const TDeliveryTracker::TMatch& m : tracker_.SetReference(id_, part, mr)) Show(m);
  }

  TDeliveryState Wait(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Final() && std::chrono::steady_clock::now() < end) TDeviceSession::Pump(100);
    const TDeliveryState state = tracker_.Find(id_)->State();
    if (!json_) {
      out_ << "message to " << to_ << ": " << DeliveryStateName(state);
      if (!Final()) out_ << " (no final report within " << timeoutMs / 1000.0 << " s)";
      out_ << std::endl;
    }
    return state;
  }

  Json ToJson() const {
    const TTrackedMessage& m = *tracker_.Find(id_);
    Json parts = Json::array();
    for (std::size_t i = 0; i < m.Parts.size(); ++i) {
      const TDeliveryPart& p = m.Parts[i];
      Json j{{"part", i + 1}, {"reference", p.Reference}, {"state", DeliveryStateName(p.State)}};
      if (p.Status >= 0) {
        j["status"] = p.Status;
        j["text"] = DeliveryStatusOf(static_cast<std::uint8_t>(p.Status)).Text;
      }
      parts.push_back(j);
    }
    return {{"state", DeliveryStateName(m.State())}, {"parts", parts}};
  }

 private:
  bool Final() const {
    const TDeliveryState state = tracker_.Find(id_)->State();
    return state == dsDelivered || state == dsFailed;
  }
  void Report(const TSMSStatusReport& r) {
    if (std::optional<TDeliveryTracker::TMatch> m = tracker_.Match(r, Now())) Show(*m);
  }
  void Show(const TDeliveryTracker::TMatch& m) {
    if (m.Id != id_ || !m.Changed || json_) return;
    const TDeliveryPart& p = tracker_.Find(id_)->Parts[static_cast<std::size_t>(m.Part)];
    out_ << "part " << m.Part + 1 << " of " << parts_ << ": " << DeliveryStateName(p.State) << " ("
         << DeliveryStatusOf(static_cast<std::uint8_t>(p.Status)).Text << ")" << std::endl;
  }

  TGSM& gsm_;
  std::string to_;
  int parts_;
  bool json_;
  std::ostream& out_;
  TDeliveryTracker tracker_;
  int id_ = 0;
};

void RunSend(TDeviceOptions& o, const TSendOptions& s, bool json, std::ostream& out) {
  const int timeout = s.Timeout.empty() ? 0 : ParseTimeout(s.Timeout);
  TDateTime validity = 0;
  if (!s.Validity.empty()) validity = ParseDuration(s.Validity);
  if (!s.EMS.empty() + !s.Text.empty() + s.Smart.Any() != 1)
    throw UsageError("give either --text, --ems or smart messaging content (--ringtone, --logo, ...)");
  if (!s.EMS.empty() || s.Smart.Any()) {
    if (o.TextMode) throw UsageError("EMS and smart messaging content need PDU mode");
  }
  // 7-bit when every character is in the GSM alphabet, else UCS-2; several parts when long.
  std::vector<std::unique_ptr<TSMSSubmit>> parts =
      s.Smart.Any()   ? SmartSubmitsOf(s.Smart, s.To)
      : s.EMS.empty() ? CreateTextSubmits(s.To, UTF8ToWide(s.Text), kFreshReference, o.TextMode ? tsmTextMode : tsmPDU,
                                          NationalLanguagesOf(s.National))
                      : EMSSubmitsOfJson(ReadJsonFile(s.EMS), s.To);
  if (s.Wait && !s.Report) throw UsageError("--wait needs --report");
  TGSMUnsolicitedIndications indications;
  if (s.Wait) indications.Include(uindSMSStatusReport);
  TDeviceSession session(o, indications, [timeout](TGSM& gsm) {
    if (timeout > 0) gsm.SetSendTimeout(timeout);
  });
  TGSM& gsm = session.GSM();
  if (s.Wait && !gsm.GetUnsolicitedIndication().Contains(uindSMSStatusReport))
    throw std::runtime_error(o.DeviceName() + " offers no status reports: --wait could not tell the outcome");
  TDelivery delivery(gsm, s.To, static_cast<int>(parts.size()), json, out);
  Json sent = Json::array();
  for (std::size_t i = 0; i < parts.size(); ++i) {
    TSMSSubmit& part = *parts[i];
    if (s.Report) part.SetPDUTypeBit(kBitStatusReport, true);
    if (!s.Validity.empty()) {
      part.SetPDUType2Bits(kBitsValidityFormat, kVpfRelative);
      part.VP = validity;
    }
    const int mr = gsm.SendSMS(part);
    if (s.Wait) delivery.Sent(static_cast<int>(i), mr);
    sent.push_back(SMSToJson(part));
  }
  if (!json)
    out << "sent " << parts.size() << (parts.size() == 1 ? " message" : " messages") << " to " << s.To
              << std::endl;
  if (!s.Wait) {
    if (json) Print(out, Json{{"sent", sent}});
    return;
  }
  const TDeliveryState state = delivery.Wait(timeout > 0 ? timeout : kReportWait);
  if (json) Print(out, Json{{"sent", sent}, {"delivery", delivery.ToJson()}});
  if (state != dsDelivered) throw std::runtime_error(std::string("the message was not delivered: ") + DeliveryStateName(state));
}

// --- list, read, delete

void RunList(TDeviceOptions& o, const std::string& status, bool json, std::ostream& out, std::ostream& err) {
  int filter = -1;
  for (const auto& [name, value] : kStatusFilters)
    if (name == status) filter = value;
  TDeviceSession session(o);
  TSMSList list = session.GSM().GetSMSList(filter);
  // Every readable entry is listed; an unreadable one says why, with a warning, and the exit
  // status stays 0.
  const auto unreadable = std::count_if(list.begin(), list.end(), [](const TSMSListEntry& e) { return !e.Error.empty(); });
  if (json) {
    Json entries = Json::array();
    for (const TSMSListEntry& e : list) {
      Json j{{"index", e.Index >= 0 ? Json(e.Index) : Json(nullptr)}, {"status", ListStatusName(e.Status)},
             {"message", MessageJson(e.SMS.get())}};
      if (!e.Error.empty()) j["error"] = e.Error;
      entries.push_back(j);
    }
    Print(out, entries);
  } else {
    if (list.empty()) out << "no messages" << std::endl;
    for (const TSMSListEntry& e : list) {
      out << (e.Index >= 0 ? std::to_string(e.Index) : std::string("?")) << " [" << ListStatusName(e.Status) << "] "
          << (e.Error.empty() ? Describe(e.SMS.get()) : "cannot read: " + e.Error) << std::endl;
    }
  }
  if (unreadable > 0)
    err << "smskit: warning: " << unreadable << (unreadable == 1 ? " entry" : " entries")
        << " of the listing could not be read" << std::endl;
}

void RunRead(TDeviceOptions& o, int index, bool json, std::ostream& out) {
  TDeviceSession session(o);
  int status = -1;
  std::unique_ptr<TSMS2> sms = session.GSM().ReadSMS(index, status);
  // An empty result is turned into an error, so the command ends as a failure of the work and does
  // not print a null message.
  if (!sms) throw std::runtime_error("no message at index " + std::to_string(index));
  if (json)
    Print(out, {{"index", index}, {"status", StatusName(status)}, {"message", MessageJson(sms.get())}});
  else
    out << index << " [" << StatusName(status) << "] " << Describe(sms.get()) << std::endl;
}

void RunDelete(TDeviceOptions& o, int index, bool json, std::ostream& out) {
  TDeviceSession session(o);
  // The confirmation below is printed only if this returns; an exception leaves the function
  // first.
  session.GSM().DeleteSMS(index);
  if (json)
    Print(out, {{"deleted", index}});
  else
    out << "deleted message " << index << std::endl;
}

// --- watch

// Announced messages wait here to be read between events, at most kMaxBacklog of them; a slot
// announced again while it waits counts once. The surplus is dropped, and said so: those
// messages stay in the device's storage.
constexpr std::size_t kMaxBacklog = 1000;

struct TBacklog {
  std::deque<std::pair<std::string, int>> Slots;  // storage with its quotes, index
  std::set<std::pair<std::string, int>> Waiting;
  std::size_t Dropped = 0;

  void Add(const std::string& storage, int index) {
    const auto slot = std::make_pair(storage, index);
    if (Waiting.contains(slot)) return;
    if (Slots.size() >= kMaxBacklog) {
      ++Dropped;
      return;
    }
    Slots.push_back(slot);
    Waiting.insert(slot);
  }
  std::pair<std::string, int> Take() {
    auto slot = Slots.front();
    Slots.pop_front();
    Waiting.erase(slot);
    return slot;
  }
};

// The device's name in messages: its path, or the simulated model.
std::string DeviceName(const TDeviceOptions& o) { return o.Sim ? "simulated " + o.Model : o.Device; }

void RunWatch(TDeviceOptions& o, bool stored, bool json, std::ostream& out) {
  TStopSignal stop;  // before the session's threads start
  TGSMUnsolicitedIndications indications{uindSMSDeliver, uindSMSStatusReport, uindCellBroadcast};
  if (stored) indications.Include(uindOnlyIndication);
  std::optional<TDeviceSession> opened;
  try {
    opened.emplace(o, indications, [&](TGSM& g) {
      // Only what the device sends on its own is news, not the answers to our commands.
      g.SetReportAnswerLines(false);
      stop.SetInterrupt([&g] { g.Interrupt(); });
    });
  } catch (...) {
    stop.SetInterrupt(nullptr);
    if (stop.Stopped()) return;  // interrupted while the device was being set up
    throw;
  }
  TDeviceSession& session = *opened;
  TFinally release([&] { stop.SetInterrupt(nullptr); });
  TGSM& gsm = session.GSM();
  bool lost = false;
  gsm.OnDeviceLost = [&](TObject*) { lost = true; };
  // Parts of long messages are kept until the whole message is there; it is then printed once.
  TReassembler reassembler;
  auto reassembled = [&](const TSMS* sms) {
    const auto* deliver = dynamic_cast<const TSMSDeliver*>(sms);
    if (!deliver) return false;
    TReassembler::TResult r = reassembler.Add(*deliver);
    if (r == TReassembler::rsNotAFragment) return false;
    const Json& m = reassembler.Result();
    if (json) {
      Print(out, {{"event", r == TReassembler::rsComplete ? "message" : "part"}, {"message", m}});
    } else if (r == TReassembler::rsPending) {
      out << "part " << m["received"] << " of " << m["parts"] << " of a message from " << m["from"].get<std::string>()
          << ", reference " << m["reference"] << "; waiting for the rest" << std::endl;
    } else {
      out << "message from " << m["from"].get<std::string>() << " in " << m["parts"] << " parts: "
          << (m.contains("text") ? m["text"].get<std::string>() : "hex " + m["data"].get<std::string>()) << "\n";
      PrintEMSObjects(out, m);
      PrintSmartContentOf(out, m);
      out.flush();
    }
    return true;
  };
  TBacklog backlog;
  // An announced message: read it from the storage it was put in, between events.
  auto readStored = [&](const std::string& storageName, int index) {
    const std::string storage = TrimQuotes(storageName);
    std::unique_ptr<TSMS2> message;
    int status = -1;
    std::string error;
    try {
      gsm.Setmem1(storageName);
      message = gsm.ReadSMS(index, status);
    } catch (const std::exception& e) {
      if (gsm.GetDeviceLost() || stop.Stopped()) return;
      error = e.what();
    }
    if (error.empty() && reassembled(message.get())) return;
    if (json) {
      Json j{{"event", "stored"}, {"storage", storage}, {"index", index}, {"message", MessageJson(message.get())}};
      if (!error.empty()) j["error"] = error;
      Print(out, j);
    } else {
      out << "new message " << storage << " " << index << ": "
          << (error.empty() ? Describe(message.get()) : "cannot read: " + error) << std::endl;
    }
  };
  gsm.OnUnsolicitedSMS = [&](TObject*, int index, TSMS* sms) {
    if (index >= 0) {
      backlog.Add(gsm.GetStorageName(), index);
      return;
    }
    if (reassembled(sms)) return;
    const char* kind = dynamic_cast<TSMSStatusReport*>(sms) ? "status-report"
                       : dynamic_cast<TCellBroadcast*>(sms) ? "cell-broadcast"
                                                            : "delivered";
    if (json)
      Print(out, {{"event", kind}, {"message", MessageJson(sms)}});
    else
      out << kind << ": " << Describe(sms) << std::endl;
  };
  gsm.OnNetworkRegistration = [&](TObject*, int status) {
    if (json)
      Print(out, {{"event", "registration"}, {"status", status}, {"text", RegistrationText(status)}});
    else
      out << "registration: " << RegistrationText(status) << std::endl;
  };
  gsm.OnUSSD = [&](TObject*, const TUSSDAnswer& a) {
    if (json) {
      Json j{{"event", "ussd"}, {"status", a.Status}, {"status_text", USSDStatusText(a.Status)}};
      if (a.HasText) j["text"] = a.Text;
      Print(out, j);
    } else {
      out << "ussd (" << USSDStatusText(a.Status) << ")" << (a.HasText ? ": " + a.Text : std::string()) << std::endl;
    }
  };
  gsm.OnUnsolicitedLine = [&](TObject*, const std::string& line) {
    if (json)
      Print(out, {{"event", "line"}, {"line", line}});
    else
      out << "line: " << line << std::endl;
  };
  if (TModemSimulator* sim = session.Simulator(); sim && !json)
    out << "simulated " << o.Model << " on " << sim->GetDevicePath() << ", number " << sim->GetOwnNumber()
        << std::endl;
  if (!json) out << "watching; Ctrl-C stops" << std::endl;

  const auto over = [&] { return lost || stop.Stopped(); };
  while (!over()) {
    if (backlog.Slots.empty()) {
      stop.Pump([&] { return lost || !backlog.Slots.empty(); });
      continue;
    }
    const auto [storage, index] = backlog.Take();
    readStored(storage, index);
    if (backlog.Dropped > 0 && !over()) {
      if (json)
        Print(out, {{"event", "dropped"}, {"count", backlog.Dropped}});
      else
        out << "dropped " << backlog.Dropped << " announced messages: more than " << kMaxBacklog
            << " were waiting to be read (they stay in the device's storage)" << std::endl;
      backlog.Dropped = 0;
    }
    CheckSynchronize(0);  // the events that came meanwhile
  }
  // Nothing more is printed while the session closes (no "not registered" on the way out).
  gsm.OnUnsolicitedSMS = nullptr;
  gsm.OnNetworkRegistration = nullptr;
  gsm.OnUnsolicitedLine = nullptr;
  if (lost && !stop.Stopped()) throw std::runtime_error(DeviceName(o) + ": " + LoadMessage(sDeviceGone));
}

}  // namespace

void AddGSMCommands(CLI::App& app, std::ostream& out) {
  struct TCommon {
    TDeviceOptions Device;
    bool Json = false;
  };
  auto add = [&app](const char* name, const char* description) {
    auto common = std::make_shared<TCommon>();
    CLI::App* cmd = app.add_subcommand(name, description);
    common->Device.AddOptions(*cmd);
    cmd->add_flag("--json", common->Json, "print JSON instead of text");
    return std::make_pair(cmd, common);
  };

  auto [info, infoOpts] = add("info", "Manufacturer, model, revision, serial number, registration and storage of a modem");
  info->callback([o = infoOpts, &out] { RunInfo(o->Device, o->Json, out); });

  auto [send, sendOpts] = add("send", "Send a text message (7-bit when the GSM alphabet has every character, else UCS-2)");
  auto s = std::make_shared<TSendOptions>();
  send->add_option("--to", s->To, "destination number")->required()->check(kDestinationNumber);
  send->add_option("--text", s->Text, "the text (UTF-8); a long one goes as several messages");
  send->add_option("--ems", s->EMS,
                   "instead of --text: a JSON file of text and EMS objects, the fields of smskit ems encode "
                   "(\"text\", \"bold\": [\"A:B\"], \"picture\": [\"POS:FILE.png\"], ...)")
      ->check(CLI::ExistingFile);
  AddSmartSendOptions(*send, s->Smart);
  send->add_flag("--report", s->Report, "ask for a status report");
  send->add_flag("--wait", s->Wait,
                 "with --report: wait for the reports and print the outcome of each part and of the message; exit "
                 "status 0 only when it was delivered");
  send->add_option("--validity", s->Validity, "validity period: 90s, 30m, 12h, 2d, 1w");
  send->add_option("--timeout", s->Timeout,
                   "how long to wait for the network to take each message once it is written to the modem "
                   "(a number of seconds, or 90s, 1500ms, 2m; default 60s); it is never sent twice. With --wait, also how "
                   "long to wait for the reports (default 300s)");
  AddNationalOption(*send, s->National);
  send->callback([o = sendOpts, s, &out] { RunSend(o->Device, *s, o->Json, out); });

  auto [list, listOpts] = add("list", "List the messages in the modem's storage");
  auto status = std::make_shared<std::string>("all");
  std::vector<std::string> names;
  for (const auto& f : kStatusFilters) names.push_back(f.first);
  list->add_option("--status", *status, "which messages")->check(CLI::IsMember(names))->capture_default_str();
  list->footer("Exit status 0 also when some entries of the listing cannot be read: they are shown as "
               "\"INDEX [status] cannot read: why\" (\"error\" in JSON, index null when unknown), with a "
               "warning on standard error. A status outside 0-3 is shown as unknown (N), its message undecoded.");
  list->callback([o = listOpts, status, &out] { RunList(o->Device, *status, o->Json, out, std::cerr); });

  auto [read, readOpts] = add("read", "Read one message from the modem's storage");
  auto readIndex = std::make_shared<int>(0);
  read->add_option("INDEX", *readIndex, "storage index")->required()->check(kStorageIndex);
  read->callback([o = readOpts, readIndex, &out] { RunRead(o->Device, *readIndex, o->Json, out); });

  auto [del, delOpts] = add("delete", "Delete one message from the modem's storage");
  auto delIndex = std::make_shared<int>(0);
  del->add_option("INDEX", *delIndex, "storage index")->required()->check(kStorageIndex);
  del->callback([o = delOpts, delIndex, &out] { RunDelete(o->Device, *delIndex, o->Json, out); });

  auto [watch, watchOpts] =
      add("watch", "Print every message, status report, cell broadcast, registration change and other line the "
                   "modem sends, until interrupted");
  auto stored = std::make_shared<bool>(false);
  watch->add_flag("--stored", *stored, "ask the modem to store new messages and announce them (they are then read)");
  watch->callback([o = watchOpts, stored, &out] { RunWatch(o->Device, *stored, o->Json, out); });
}

}  // namespace smskit::tool
