// The network side: messages sent and arriving, status reports, cell broadcasts, registration, and
// the new-message indications AT+CNMI asks for.
#include <ctime>
#include <deque>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/charsets.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;
using namespace simtpdu;

namespace {

// Bounds the queue for a client that never lets indications through: the 65th held line pushes out
// the oldest.
constexpr std::size_t kMaxHeldIndications = 64;

}  // namespace

// Sends, holds or discards a finished line by AT+CNMI's mode. Mode 0 holds it at any time, mode 2
// during a message body; otherwise it is sent at once, except that mode 1 drops it during a body.
void TModemSimulator::Indicate(const std::string& text) {
  if (PoweredOff) return;
  int mode = Cnmi[0];
  if (mode == 0 || (InputState == inBody && mode == 2)) {
    if (HeldIndications.size() >= kMaxHeldIndications) HeldIndications.pop_front();
    HeldIndications.push_back(text);
  } else if (InputState == inBody && mode == 1) {
    // Mode 1 discards indications while the line is busy.
  } else {
    Send(text);
  }
}

// Empties the queue in arrival order, but not in mode 0 or during a message body, where the lines
// have to stay held.
void TModemSimulator::FlushIndications() {
  if (Cnmi[0] == 0 || InputState != inCommand) return;
  while (!HeldIndications.empty()) {
    Send(HeldIndications.front());
    HeldIndications.pop_front();
  }
}

simtpdu::TStamp TModemSimulator::Now() const {
  if (FixedStamp) return *FixedStamp;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  TStamp s;
  s.Year = utc.tm_year + 1900;
  s.Month = utc.tm_mon + 1;
  s.Day = utc.tm_mday;
  s.Hour = utc.tm_hour;
  s.Minute = utc.tm_min;
  s.Second = utc.tm_sec;
  return s;
}

// Routes an incoming message by mt. Under mt = 2 class 2 is still stored, and under mt = 3 just
// class 3 goes direct. A TPDU that cannot be parsed counts as class -1, so mt = 2 passes it on. It
// takes no lock itself.
void TModemSimulator::Arrive(const std::string& tpdu, const std::string& sca) {
  TDeliver d;
  int cls = ParseDeliver(tpdu, d) ? MessageClass(d.DCS) : -1;
  int mt = Cnmi[1];
  if ((mt == 2 && cls != 2) || (mt == 3 && cls == 3)) {
    DeliverDirect(tpdu, sca);
    return;
  }
  int index = Store(Mem[2], {0, 0, tpdu, sca});
  if (index < 0) return;  // storage full: the network keeps it (it never reaches this device)
  // With mt = 0 the message is stored without a word to the client.
  if (mt >= 1) Indicate(InfoLine("+CMTI: " + Quote(Mem[2]) + "," + std::to_string(index)));
}

void TModemSimulator::DeliverDirect(const std::string& tpdu, const std::string& sca) {
  std::string text;
  if (Format == 0) {
    // The announced length leaves out the service-centre field that the hex line begins with.
    text = "+CMT: ," + std::to_string(tpdu.size()) + "\r\n" + ToHex(ScaField(sca) + tpdu);
  } else {
    TDeliver d;
    ParseDeliver(tpdu, d);
    int length;
    std::string data = TextData(d.FO, d.DCS, d.UserData, length);
    text = "+CMT: " + Quote(ToTe(d.OA)) + ",," + Quote(TextStamp(d.SCTS));
    if (ShowHeaders)
      text += "," + std::to_string(d.OAType) + "," + std::to_string(d.FO) + "," + std::to_string(d.PID) + "," +
              std::to_string(d.DCS) + "," + Quote(ToTe(sca)) + "," + std::to_string(AddressType(sca)) + "," +
              std::to_string(length);
    text += "\r\n" + data;
  }
  // AT+CNMA is answered with an error unless something is waiting to be acknowledged.
  if (ServiceLevel >= 1) AckPending = true;
  Indicate(InfoLine(text));
}

void TModemSimulator::ScheduleStatusReport(const simtpdu::TStatusReport& report, int delays) {
  if (Config.DeliveryDelay.count() == 0) return ArriveStatusReport(report);
  // The delayed job runs outside this call, so it copies the report and takes Lock itself. The
  // immediate path does not lock: std::mutex must not be locked twice by one thread.
  Line.Schedule(Config.DeliveryDelay * delays, [this, report] {
    std::lock_guard<std::mutex> guard(Lock);
    ArriveStatusReport(report);
  });
}

// Reads a list such as "delivered,retry,failed:0x46". Returns false for an empty list or at the
// first bad item, with the items before it left in outcomes.
bool ParseReportOutcomes(std::string_view text, std::vector<TReportOutcome>& outcomes) {
  outcomes.clear();
  for (const std::string& item : SplitParams(text)) {
    TReportOutcome o;
    if (item == "delivered") {
      o.Kind = TReportOutcome::kDelivered;
    } else if (item == "retry") {
      o.Kind = TReportOutcome::kRetry;
    } else if (item.rfind("failed", 0) == 0) {
      o.Kind = TReportOutcome::kFailed;
      // A bare "failed" keeps the default status of TReportOutcome.
      if (item.size() > 6) {
        if (item[6] != ':') return false;
        const std::string value = item.substr(7);
        int st = -1;
        if (value.rfind("0x", 0) == 0 || value.rfind("0X", 0) == 0) {
          std::string octet;
          if (value.size() != 4 || !FromHex(value.substr(2), octet)) return false;
          // The cast keeps octets from 0x80 up from turning negative where char is signed.
          st = static_cast<std::uint8_t>(octet[0]);
        } else if (!ToInt(value, st, 0, 255)) {
          return false;
        }
        // Only final failures are taken, 64 to 127 in decimal; "failed:70" and "failed:0x46" mean
        // the same.
        if (st < 0x40 || st > 0x7F) return false;
        o.Status = static_cast<std::uint8_t>(st);
      }
    } else {
      return false;
    }
    outcomes.push_back(o);
  }
  return !outcomes.empty();
}

// ds = 1 sends the report itself and ds = 2 stores it and announces the index. With any other
// value the report is dropped, as it is when the storage is full.
void TModemSimulator::ArriveStatusReport(const simtpdu::TStatusReport& report) {
  std::string tpdu = BuildStatusReport(report);
  if (Cnmi[3] == 1) {
    std::string text;
    if (Format == 0) {
      text = "+CDS: " + std::to_string(tpdu.size()) + "\r\n" + ToHex(ScaField(ServiceCentre) + tpdu);
    } else {
      text = "+CDS: " + std::to_string(report.FO) + "," + std::to_string(report.MR) + "," + Quote(ToTe(report.RA)) + "," +
             std::to_string(report.RAType) + "," + Quote(TextStamp(report.SCTS)) + "," +
             Quote(TextStamp(report.DT)) + "," + std::to_string(report.ST);
    }
    if (ServiceLevel >= 1) AckPending = true;
    Indicate(InfoLine(text));
  } else if (Cnmi[3] == 2) {
    int index = Store(Mem[2], {0, 0, tpdu, ServiceCentre});
    if (index >= 0)
      Indicate(InfoLine((Dialect->StoredReportAsCds ? "+CDS: " : "+CDSI: ") + Quote(Mem[2]) + "," +
                        std::to_string(index)));
  }
}

// The network's own state stays in Registration, so it shows again once the SIM is ready and the
// radio on.
int TModemSimulator::EffectiveRegistration() const { return Sim != simReady || Cfun == 0 ? 0 : Registration; }

// Announces changes only, by comparing with the last state noted. It has to run after whatever
// changes the SIM state, AT+CFUN or the registration.
void TModemSimulator::UpdateRegistration() {
  if (PoweredOff) return;
  int now = EffectiveRegistration();
  if (now != Reported) {
    // Noted even when reporting is off, so that switching it on later does not announce an old
    // change.
    Reported = now;
    if (Dialect->Creg && CregMode >= 1) Send(InfoLine("+CREG: " + std::to_string(now)));
    if (Dialect->CsqIndication)
      Send(InfoLine("+CSQ: " + std::to_string(now == 1 || now == 5 ? Signal : 99) + ",99"));
  }
  int gprs = GprsRegistration();
  if (gprs != ReportedGprs) {
    ReportedGprs = gprs;
    if (CgregMode >= 1) Send(InfoLine("+CGREG: " + std::to_string(gprs)));
  }
}

// Accepts a message for sending. The checks come first, so a refused message uses up no reference.
// Arrival and report are queued in response.After to follow the command's result.
bool TModemSimulator::Submit(const std::string& tpdu, TResponse& response, int& mr, int& cms) {
  TSubmit s;
  if (!ParseSubmit(tpdu, s)) {
    cms = Format == 0 ? kCmsBadPduParam : kCmsBadTextParam;
    return false;
  }
  int reg = EffectiveRegistration();
  if (reg != 1 && reg != 5) {
    cms = kCmsNoNetwork;
    return false;
  }
  if (ServiceCentre.empty()) {
    cms = kCmsScUnknown;
    return false;
  }
  mr = NextMr;
  // The reference is one octet: 255 is followed by 0.
  NextMr = (NextMr + 1) & 0xFF;
  TStamp stamp = Now();
  // Comparing digits alone lets +15550100 and 15550100 match; two numbers without digits do not.
  bool own = !Digits(s.DA).empty() && Digits(s.DA) == Digits(Config.OwnNumber);
  std::string sca = ServiceCentre;
  if (own) {
    TDeliver d;
    // Carries over the header, reply-path and report bits: a SUBMIT's 0x21 becomes 0x24, and 0x51
    // becomes 0x44.
    d.FO = static_cast<std::uint8_t>(kMmsBit | (s.FO & (kUdhiBit | 0x80)) | (s.FO & kSrrBit));
    d.OA = Config.OwnNumber;
    d.OAType = AddressType(d.OA);
    d.PID = s.PID;
    d.DCS = s.DCS;
    d.SCTS = stamp;
    d.UserData = s.UserData;
    std::string deliver = BuildDeliver(d);
    response.After.push_back([this, deliver, sca] {
      if (Config.DeliveryDelay.count() > 0)
        Line.Schedule(Config.DeliveryDelay, [this, deliver, sca] {
          std::lock_guard<std::mutex> guard(Lock);
          Arrive(deliver, sca);
        });
      else
        Arrive(deliver, sca);
    });
  }
  if (s.FO & kSrrBit) {
    TStatusReport r;
    r.MR = static_cast<std::uint8_t>(mr);
    r.RA = s.DA;
    r.RAType = s.DAType;
    r.SCTS = stamp;
    r.DT = stamp;
    TReportOutcome outcome;
    // Each message that asks for a report uses up one configured outcome; when they run out, the
    // default applies.
    if (NextReportOutcome < Config.ReportOutcomes.size()) outcome = Config.ReportOutcomes[NextReportOutcome++];
    response.After.push_back([this, r, outcome]() mutable {
      if (outcome.Kind == TReportOutcome::kFailed) r.ST = outcome.Status;
      if (outcome.Kind == TReportOutcome::kRetry) {
        TStatusReport busy = r;
        busy.ST = 0x21;  // recipient busy: the service centre tries again
        // The interim report comes after one delay and the final one after two. Without a delay
        // the order of these calls keeps them in sequence.
        ScheduleStatusReport(busy, 1);
        ScheduleStatusReport(r, 2);
      } else {
        ScheduleStatusReport(r, 1);
      }
    });
  }
  return true;
}

void TModemSimulator::SetRegistration(int status) {
  std::lock_guard<std::mutex> guard(Lock);
  Registration = status;
  UpdateRegistration();
}

void TModemSimulator::SetSignalQuality(int rssi) {
  std::lock_guard<std::mutex> guard(Lock);
  Signal = rssi;
}

// Hex that cannot be decoded, and messages arriving while the device is unregistered, are ignored
// silently.
void TModemSimulator::ReceiveMessage(const std::string& tpduHex) {
  std::string tpdu;
  if (!FromHex(tpduHex, tpdu)) return;
  std::lock_guard<std::mutex> guard(Lock);
  if (EffectiveRegistration() != 1 && EffectiveRegistration() != 5) return;
  Arrive(tpdu, ServiceCentre);
}

void TModemSimulator::ReceiveText(const std::string& from, const std::string& text, std::uint8_t dcs) {
  std::lock_guard<std::mutex> guard(Lock);
  if (EffectiveRegistration() != 1 && EffectiveRegistration() != 5) return;
  TDeliver d;
  d.OA = from;
  d.OAType = AddressType(from);
  d.DCS = dcs;
  d.SCTS = Now();
  d.UserData = BuildUserData(dcs, text);
  Arrive(BuildDeliver(d), ServiceCentre);
}

// bm = 2 shows pages directly, and bm = 3 does so for class 3. Other classes under bm = 3, and
// pages under bm = 1, are announced by index; bm = 0 drops them.
void TModemSimulator::Broadcast(const simtpdu::TBroadcastPage& page) {
  std::lock_guard<std::mutex> guard(Lock);
  int bm = Cnmi[2];
  int cls = MessageClass(page.DCS);
  if (bm == 2 || (bm == 3 && cls == 3)) {
    std::string octets = BuildBroadcastPage(page);
    std::string text;
    if (Format == 0) {
      text = "+CBM: " + std::to_string(octets.size()) + "\r\n" + ToHex(octets);
    } else {
      std::string body = page.Text;
      if (BroadcastAlphabet(page.DCS) != 0) {
        body = ToHex(body);
      } else {
        while (!body.empty() && body.back() == '\r') body.pop_back();
        body = GsmToTe(Charset, body);
      }
      text = "+CBM: " + std::to_string(page.SerialNumber) + "," + std::to_string(page.MessageId) + "," +
             std::to_string(page.DCS) + "," + std::to_string(page.Page) + "," + std::to_string(page.Pages) + "\r\n" +
             body;
    }
    Indicate(InfoLine(text));
  } else if (bm == 1 || bm == 3) {
    Indicate(InfoLine("+CBMI: \"BM\"," + std::to_string(++NextBroadcastIndex)));
  }
}

// An empty stamp returns the simulator to the system clock.
void TModemSimulator::SetTimeStamp(std::optional<simtpdu::TStamp> stamp) {
  std::lock_guard<std::mutex> guard(Lock);
  FixedStamp = stamp;
}

}  // namespace smskit
