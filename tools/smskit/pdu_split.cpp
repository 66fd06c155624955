// smskit pdu split and smskit pdu join.
#include "tools/smskit/pdu_split.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/text_submits.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/ems.h"
#include "tools/smskit/national_option.h"
#include "tools/smskit/pdu_json.h"
#include "tools/smskit/sm.h"

namespace smskit::tool {

namespace {

Json Describe(const TSMSProtocol& p, const std::string& from) {
  Json m;
  m["from"] = from;
  m["protocol"] = p.ClassName();
  m["reference"] = p.GetReference();
  // Ports only where the message names them: a concatenated text without a port element reads
  // as ports 0 and 0.
  if (const auto* p2 = dynamic_cast<const TSMSProtocol2*>(&p);
      p2 && (p2->GetDestinationAddress() != 0 || p2->GetSourceAddress() != 0)) {
    m["destination_port"] = p2->GetDestinationAddress();
    m["source_port"] = p2->GetSourceAddress();
  }
  m["parts"] = p.GetFragmentCount();
  return m;
}

// The whole payload of a completed message.
Json Payload(const TSMSProtocol& done, const std::string& from) {
  Json m = Describe(done, from);
  if (done.IsText())
    m["text"] = WideToUTF8(done.GetText());
  else
    m["data"] = Bin2Hex(done.GetData());
  AddSmartContent(m, done);
  return m;
}

// Keeps `deliver` among the parts of `p`; a message that starts anew forgets earlier parts (the
// stack may reuse the place of a message it dropped). Returns the parts once `p` is complete.
std::vector<const TSMS2*> KeepPart(std::map<const TSMSProtocol*, std::vector<std::unique_ptr<TSMSDeliver>>>& parts,
                                   const TSMSProtocol* p, const TSMSDeliver& deliver,
                                   std::vector<std::unique_ptr<TSMSDeliver>>& done) {
  auto& kept = parts[p];
  if (p->GetInsertedCount() <= 1) kept.clear();
  kept.push_back(std::make_unique<TSMSDeliver>(deliver));
  if (p->GetStatus() != smspsOK) return {};
  done = std::move(kept);
  parts.erase(p);
  std::vector<const TSMS2*> out;
  for (const auto& d : done) out.push_back(d.get());
  return out;
}

// Messages whose missing parts have not come within this many days are dropped.
constexpr double kPendingDays = 1.0;

}  // namespace

TReassembler::TResult TReassembler::Add(const TSMSDeliver& deliver) {
  // Fragments carry a user-data header or one of the text headers; anything else is plain.
  const std::string_view ud = deliver.UD;
  if (!deliver.HasUDH() && ud.substr(0, 5) != "//SCK" && ud.substr(0, 5) != "//SEO") return rsNotAFragment;
  stack_.CleanSMSProtocols(kPendingDays, false);
  TSMSProtocol* p = nullptr;
  if (!stack_.ProcessSMS(deliver, p)) return rsNotAFragment;
  std::vector<std::unique_ptr<TSMSDeliver>> done;
  const std::vector<const TSMS2*> parts = KeepPart(parts_, p, deliver, done);
  if (p->GetStatus() != smspsOK) {
    result_ = Describe(*p, deliver.OA);
    result_["received"] = p->GetInsertedCount();
    return rsPending;
  }
  result_ = Payload(*stack_.RemoveSMSProtocol(p), deliver.OA);
  AddEMSObjects(result_, parts);
  return rsComplete;
}

Json SplitText(const std::string& to, const std::string& utf8, int reference, bool noSCA,
               TNationalLanguages national) {
  if (reference == kFreshReference) reference = NewConcatReference();
  const auto submits = CreateTextSubmits(to, UTF8ToWide(utf8), reference, tsmPDU, national);
  Json j;
  j["coding"] = submits.front()->DCS == DCSOf(sdcSeptets) ? "7-bit" : "UCS-2";
  const TNationalShift shift = NationalShiftOfUserData(submits.front()->UD, submits.front()->HasUDH());
  j["national"] = shift.IsDefault() ? Json() : NationalJson(shift);
  j["reference"] = submits.size() > 1 ? Json(reference) : Json();
  Json parts = Json::array();
  for (auto& s : submits) {
    Json part;
    s->GSM = noSCA ? &NoSCALink() : nullptr;
    part["pdu"] = s->GetPDU();
    s->GSM = &NoSCALink();  // AT+CMGS counts the octets after the service centre field
    part["length"] = s->EncodePDU().size();
    parts.push_back(part);
  }
  j["parts"] = parts;
  return j;
}

Json JoinPDUs(const std::vector<std::string>& pdus, bool noSCA) {
  TSMSProtocolStack stack;
  std::map<const TSMSProtocol*, std::vector<std::unique_ptr<TSMSDeliver>>> kept;
  Json messages = Json::array();
  Json refused = Json::array();
  std::vector<std::string> senders;  // of the pending entries, by key
  int position = 0;
  for (const std::string& hex : pdus) {
    ++position;
    std::unique_ptr<TSMS2> sms;
    try {
      sms = DecodeStrictly(noSCA ? &NoSCALink() : nullptr, hex, sdFromNetwork);
    } catch (const EGSMError& e) {
      GSMError("PDU " + std::to_string(position) + ": " + e.what());
    }
    const auto* deliver = dynamic_cast<const TSMSDeliver*>(sms.get());
    if (!deliver) GSMError("PDU " + std::to_string(position) + " is not an SMS-DELIVER");
    TSMSProtocol* p = nullptr;
    if (!stack.ProcessSMS(*deliver, p)) {
      refused.push_back(position);
      continue;
    }
    std::vector<std::unique_ptr<TSMSDeliver>> done;
    const std::vector<const TSMS2*> parts = KeepPart(kept, p, *deliver, done);
    if (p->GetStatus() != smspsOK) continue;
    Json m = Payload(*stack.RemoveSMSProtocol(p), deliver->OA);
    AddEMSObjects(m, parts);
    messages.push_back(m);
  }
  Json pending = Json::array();
  for (int i = 0; i < stack.GetCount(); ++i) {
    const TSMSProtocol* p = stack.GetProtocol(i);
    if (!p) continue;
    const std::string key = stack.Get(i);
    Json m = Describe(*p, key.substr(0, key.rfind('_')));
    m["received"] = p->GetInsertedCount();
    pending.push_back(m);
  }
  Json j;
  j["messages"] = messages;
  j["pending"] = pending;
  j["refused"] = refused;
  return j;
}

void AddPduSplitCommands(CLI::App& app) {
  CLI::App& pdu = SubcommandGroup(app, "pdu", "Decode and build SMS PDUs (GSM 03.40)");

  struct SplitOptions {
    std::string to, text;
    int reference = kFreshReference;
    bool json = false;
    bool noSCA = false;
    std::string national;
  };
  auto s = std::make_shared<SplitOptions>();
  CLI::App* split = pdu.add_subcommand(
      "split", "The SMS-SUBMIT PDUs of a text of any length: concatenated messages when it is long");
  split->add_option("--to", s->to, "destination number")->required()->check(kDestinationNumber);
  split->add_option("--text", s->text, "the text, UTF-8 (7-bit when the GSM alphabet has it, else UCS-2)")
      ->required();
  split->add_option("--reference", s->reference, "concatenation reference (0-65535; default: a fresh one)")
      ->check(CLI::Range(0, 0xFFFF));
  split->add_flag("--json", s->json, "print one JSON object");
  split->add_flag("--no-sca", s->noSCA, "write no service centre field");
  AddNationalOption(*split, s->national);
  split->callback([s] {
    const Json j = SplitText(s->to, s->text, s->reference, s->noSCA, NationalLanguagesOf(s->national));
    if (s->json) {
      std::cout << j.dump() << "\n";
      return;
    }
    for (const auto& part : j["parts"]) std::cout << part["pdu"].get<std::string>() << "\n";
  });

  struct JoinOptions {
    std::vector<std::string> pdus;
    bool json = false;
    bool noSCA = false;
  };
  auto o = std::make_shared<JoinOptions>();
  CLI::App* join = pdu.add_subcommand(
      "join", "Reassemble SMS-DELIVER PDUs (any order) and print each completed payload");
  join->add_option("PDU", o->pdus, "the PDUs as hexadecimal text")->required();
  join->add_flag("--json", o->json, "print one JSON object");
  join->add_flag("--no-sca", o->noSCA, "the PDUs have no service centre field");
  join->callback([o] {
    const Json j = JoinPDUs(o->pdus, o->noSCA);
    // What was joined is shown; PDUs that are no part of a message make the command fail.
    const auto refusal = [&j] {
      if (j["refused"].empty()) return;
      std::string which;
      for (const auto& r : j["refused"]) which += (which.empty() ? "" : ", ") + std::to_string(r.get<int>());
      GSMError("refused PDU " + which + ": no part of a message that a header (UDH, //SCK, //SEO) numbers");
    };
    if (o->json) {
      std::cout << j.dump() << std::endl;
      refusal();
      return;
    }
    auto head = [](const Json& m) {
      std::string h = m["protocol"].get<std::string>() + " from " + m["from"].get<std::string>() +
                      " reference " + std::to_string(m["reference"].get<long long>());
      if (m.contains("destination_port"))
        h += " ports " + std::to_string(m["destination_port"].get<int>()) + "/" +
             std::to_string(m["source_port"].get<int>());
      return h + ", " + std::to_string(m["parts"].get<int>()) + " part(s)";
    };
    for (const auto& m : j["messages"]) {
      std::cout << head(m) << "\n";
      std::cout << (m.contains("text") ? m["text"].get<std::string>() : m["data"].get<std::string>()) << "\n";
      PrintEMSObjects(std::cout, m);
      PrintSmartContentOf(std::cout, m);
    }
    for (const auto& m : j["pending"])
      std::cout << "incomplete: " << head(m) << ", " << m["received"].get<int>() << " received\n";
    for (const auto& r : j["refused"]) std::cout << "refused: PDU " << r.get<int>() << "\n";
    std::cout.flush();
    refusal();
  });
}

}  // namespace smskit::tool
