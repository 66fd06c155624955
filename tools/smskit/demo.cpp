// smskit demo: the library at work, step by step, on messages a user meets every day.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <vector>
#include <memory>
#include <string>

#include <filesystem>

#include "sim/modem/modem_sim.h"
#include "sim/smsc/smsc_sim.h"
#include "smskit/emi/emi_client.h"
#include "smskit/netconnect/tcp_client.h"
#include "smskit/commconnect/comm.h"
#include "smskit/connect/helpers.h"
#include "smskit/connect/logger.h"
#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/gsm.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/sysutils.h"
#include "smskit/platform/threads.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/smart_content.h"
#include "smskit/xsms/smart_message_ports.h"
#include "smskit/xsms/text_submits.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/pdu_json.h"
#include "tools/smskit/sm.h"

namespace smskit::tool {

// Runs the demo as five stages in a fixed order, all printing to standard output and each building
// its own simulators and clients, so that no state passes from one to the next. The codec stage
// only encodes and decodes PDUs; the text and smart-content stages both hand their submits to
// ThereAndBack, which sends them through a simulated modem and returns the reassembled messages;
// the centre stage talks over loopback TCP. Incoming messages are handled in callbacks that run
// while the waiting loops pump CheckSynchronize, so a wait that stopped pumping would see nothing
// arrive. No exception is caught here: a failure ends the whole demo.
void GatewayDemo();  // demo_bmg.cpp

namespace {

// The user-data header of a part, as hex.
std::string Bin2HexUDH(const TSMS2& sms) {
  if (!sms.HasUDH() || sms.UD.empty()) return "none";
  // The first octet gives the header's length without counting itself, hence the 1. In
  // 06050415810000 it is 6, so 7 octets are printed. The cast keeps an octet of 0x80 or more from
  // turning negative where char is signed.
  std::size_t n = 1 + static_cast<unsigned char>(sms.UD[0]);
  return Bin2Hex(sms.UD.substr(0, std::min(n, sms.UD.size())));
}

void Heading(const std::string& title) { std::cout << "\n== " << title << " ==\n"; }

void Show(const Json& j) {
  for (const auto& [key, value] : j.items()) {
    // Only these two keys are dropped when empty; any other empty value still gets its line.
    if ((key == "UD" || key == "text") && value == "") continue;
    // Pads the key to 18 columns, so that values line up with the PDU line of DecodeAndShow:
    // "text" gets 14 blanks. A key of 18 characters or more still gets one. Strings are taken out
    // with get, because dump would put them in quotes.
    std::cout << "  " << key << std::string(key.size() < 18 ? 18 - key.size() : 1, ' ')
              << (value.is_string() ? value.get<std::string>() : value.dump()) << "\n";
  }
}

void DecodeAndShow(const std::string& pdu, bool fromCentre) {
  std::cout << "  PDU               " << pdu << "\n";
  // The direction has to be given because the type bits of a PDU are reused: the same value means
  // a deliver coming from the network and a deliver report going to it.
  std::unique_ptr<TSMS2> sms = TSMS2::CreateSMS(nullptr, pdu, fromCentre ? sdFromNetwork : sdToNetwork);
  Show(SMSToJson(*sms));
}

void CodecDemo() {
  Heading("A delivered message, as a modem hands it over in PDU mode");
  DecodeAndShow("07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37", true);

  Heading("A message to send, valid for 24 hours");
  TSMSSubmit submit;
  submit.DA = "+15551234567";
  // The first octet must announce which validity format the PDU carries; VP below is then a period
  // counted in days, not a date.
  submit.SetPDUType2Bits(kBitsValidityFormat, kVpfRelative);
  submit.VP = 1.0;  // one day
  submit.UD = ISOtoSMS("hellohello");
  std::string pdu = submit.GetPDU();
  DecodeAndShow(pdu, false);

  Heading("A text outside the GSM alphabet travels as UCS-2");
  TSMSSubmit unicode;
  unicode.DA = "+15551234567";
  // Coding scheme 0x08 tells the receiver that the user data is UCS-2. The text takes 19 units of
  // 16 bits, 38 octets, because the smile lies outside the basic plane and needs a surrogate pair.
  unicode.DCS = 0x08;
  unicode.SetWideUD(UTF8ToWide("Grüße aus Köln \xE2\x98\x95 \xF0\x9F\x98\x80"));  // coffee, smile
  DecodeAndShow(unicode.GetPDU(), false);

  Heading("A status report: the message was delivered");
  TSMSStatusReport report;
  report.MR = 42;
  report.RA = "+15551234567";
  report.SCTS = EncodeDateTime(2026, 12, 22, 14, 7, 9, 0);
  report.SCTSTimeZone = 4;
  report.DT = EncodeDateTime(2026, 12, 22, 14, 7, 12, 0);
  report.DTTimeZone = 4;
  report.ST = 0;  // received by the recipient
  DecodeAndShow(report.GetPDU(), true);

  Heading("A cell broadcast page");
  TCellBroadcast page;
  page.SetGeographicalScope(1);
  page.SetMessageCode(0x012);
  page.SetUpdateNumber(3);
  page.MessageIdentifier = 50;
  page.SetPageNumber(1);
  page.SetPageCount(1);
  page.UD = ISOtoSMS("Storm warning for the coast tonight");
  std::string cb = page.GetPDU();
  std::cout << "  PDU               " << cb << "\n";
  TCellBroadcast back;
  // Decodes into a second object, so that the values shown were read from the PDU and not from the
  // fields set above.
  back.SetPDU(cb);
  Show(CellBroadcastToJson(back));
}

// A lock directory of the demo's own for the simulated modem's line, removed at the end.
struct TScratchDir {
  std::string Path;
  TScratchDir() {
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and Path can be taken
    // only after the call.
    std::string pattern = (std::filesystem::temp_directory_path() / "smskit-demo-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary directory");
    Path = pattern;
  }
  ~TScratchDir() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};

// A logger into memory: the demo prints the traffic after the road is travelled.
class TMemoryLogger : public TStreamLogger {
 public:
  TMemoryLogger() { SetLogStream(&FText); }
  // Called here and not left to the base class: once the base destructor runs, FText and this
  // class's CloseConn are already gone.
  ~TMemoryLogger() override { CloseOnDestroy(); }
  // The reference is into the logger's own stream, so it must not outlive the logger.
  const std::string& Text() const { return FText.GetDataString(); }

 protected:
  void CloseConn() override {}

 private:
  TStringStream FText;
};

constexpr const char* kOwnNumber = "+15550100";

// Sends the parts through a GSM modem (the simulated one, on a pseudo-terminal) to the modem's own
// number; they are announced back by +CMTI, read from storage and reassembled. Returns the
// messages that came back whole, `expected` of them at most; the traffic on the line goes to
// `logger`.
std::vector<std::unique_ptr<TSMSProtocol>> ThereAndBack(std::vector<std::unique_ptr<TSMSSubmit>>& parts,
                                                        std::size_t expected, TLogger& logger) {
  TModemConfig config;
  config.Model = "TC35";
  config.OwnNumber = kOwnNumber;
  // Locals go in reverse order of declaration: gsm is destroyed before the port it uses, and both
  // before the lock directory and the modem.
  TModemSimulator modem(config);
  TScratchDir locks;

  TComm port;
  port.SetLogger(&logger);
  port.SetLogName("GSM");
  port.SetDeviceName(modem.GetDevicePath());
  port.SetLockDirectory(locks.Path);

  TGSM gsm;
  gsm.SetCOMDevice(&port);
  gsm.SetEquipment(eqTC35);
  // With indication only, the modem stores a message and announces its index. The handler below
  // depends on this, as it fetches each part by index.
  gsm.SetUnsolicitedIndication({uindSMSDeliver, uindOnlyIndication});

  TSMSProtocolStack stack;
  std::vector<std::unique_ptr<TSMSProtocol>> received;
  gsm.OnUnsolicitedSMS = [&](TObject*, int index, TSMS*) {
    // A negative index names no stored message, so there is nothing to read or delete.
    if (index < 0) return;
    std::unique_ptr<TSMS2> sms = gsm.ReadSMS(index);
    // Deleting comes after reading and frees the place in storage; from here on `sms` holds the
    // only copy.
    gsm.DeleteSMS(index);
    // The cast only borrows from `sms` and gives null for any other kind of message, which is then
    // dropped.
    auto* deliver = dynamic_cast<TSMSDeliver*>(sms.get());
    if (!deliver) return;
    std::cout << "  +CMTI: stored at " << index << ", read and deleted: part from " << deliver->OA << ", header "
              << Bin2HexUDH(*deliver) << "\n";
    TSMSProtocol* protocol = nullptr;
    // `protocol` is looked at only when ProcessSMS returns true. Of a text in two parts, the first
    // leaves the message incomplete and in the stack; the second brings the status to smspsOK, and
    // the whole message moves out of the stack into `received`.
    if (stack.ProcessSMS(*deliver, protocol) && protocol->GetStatus() == smspsOK)
      received.push_back(stack.RemoveSMSProtocol(protocol));
  };

  gsm.Open();
  std::cout << "  modem " << modem.GetDevicePath() << " (simulated TC35), own number " << kOwnNumber << "\n";
  for (auto& part : parts) {
    gsm.SendSMS(*part);
    std::cout << "  sent " << part->GetPDU().substr(0, 40) << "...\n";
  }
  // The parts come back as the modem announces them; their handling runs on this thread.
  for (int waited = 0; received.size() < expected && waited < 10000; waited += 100) CheckSynchronize(100);
  // Reached when enough messages are whole or after 100 rounds of waiting, so the result may be
  // shorter than `expected` and callers must check. The modem session is closed before the port
  // that carries it.
  gsm.Close();
  port.Close();
  return received;
}

// The road of a message: a long text is cut into concatenated submits, sent to the modem's own
// number and back, reassembled and shown, with the traffic on the line.
void RoadDemo() {
  Heading("The road of a long message: split, sent, delivered back, reassembled");
  const std::string text =
      "Dear customer, your parcel 4711 has left our depot this morning and will be delivered "
      "between 14:00 and 16:00 today. If nobody is at home, our driver leaves it with a neighbour "
      "or at the post office in the market square; a card in your letter box tells you where. "
      "Reply STOP to end these messages.";

  TMemoryLogger logger;
  logger.SetLogFlags({lfInsertName, lfInsertChannel, lfDivideNames, lfDivideChannels, lfAutoCR});
  logger.SetMaxLineLength(100);
  logger.SetAutoOpen(true);

  std::vector<std::unique_ptr<TSMSSubmit>> parts = CreateTextSubmits(kOwnNumber, UTF8ToWide(text));
  // size() counts bytes, which equals characters only because this text is plain ASCII: 297, too
  // long for the 160 of a single message, hence two parts.
  std::cout << "  a text of " << text.size() << " characters becomes " << parts.size() << " messages\n";
  const auto received = ThereAndBack(parts, 1, logger);

  if (!received.empty()) {
    const std::u16string whole = received.front()->GetText();
    std::cout << "  reassembled, " << whole.size() << " characters:\n  \"" << WideToUTF8(whole) << "\"\n";
  } else {
    std::cout << "  the message did not come back whole\n";
  }
  std::cout << "\n  traffic on the line (the library's log format; 1 sent, 2 received):\n";
  const std::string& log = logger.Text();
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    // A last line without a line feed runs to the end of the log; `start` then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    // A carriage return left at the end would reach the console with the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) std::cout << "  | " << line << "\n";
    start = end + 1;
  }
}

// Smart messaging content on the same road: a ringing tone from RTTTL text and an operator logo,
// each sent to its port and shown as content when it is back.
void SmartDemo() {
  Heading("A ringing tone and an operator logo: sent to their ports, back as content");
  TSMRingingTone tone;
  tone.SetRTTTL("Sunday:d=4,o=5,b=140:8g,8a,b,8a,8g,e,8d,2e,8p,8g,8a,b,8a,8g,e,8d,2e");
  TSMOperatorLogo logo;
  logo.SetMCC(234);
  logo.SetMNC(15);
  logo.SetWidth(72);
  logo.SetHeight(14);
  logo.SizeImages();
  // A frame with a wave across it.
  for (int x = 0; x < 72; ++x) {
    logo.GetImage(0)->SetPixel(x, 0, clBlack);
    logo.GetImage(0)->SetPixel(x, 13, clBlack);
    // The sine times 4 is cut towards zero, so the wave stays in rows 4 to 10, clear of the frame
    // in rows 0 and 13. For x = 6, 4 * sin(1.5) is 3.99, cut to 3, giving row 10.
    logo.GetImage(0)->SetPixel(x, 7 + static_cast<int>(4 * std::sin(x / 4.0)), clBlack);
  }
  for (int y = 0; y < 14; ++y) {
    logo.GetImage(0)->SetPixel(0, y, clBlack);
    logo.GetImage(0)->SetPixel(71, y, clBlack);
  }
  std::vector<std::unique_ptr<TSMSSubmit>> parts = CreateContentSubmits(kOwnNumber, tone);
  std::cout << "  the tone \"" << tone.GetRTTTL() << "\" is " << tone.Encode().size() << " octets, "
            << parts.size() << " message to port " << SmartMessagePortOf(tone) << "\n";
  std::vector<std::unique_ptr<TSMSSubmit>> logoParts = CreateContentSubmits(kOwnNumber, logo);
  std::cout << "  the 72x14 logo for network 234 15 is " << logo.Encode().size() << " octets, " << logoParts.size()
            << " messages to port " << SmartMessagePortOf(logo) << "\n";
  // The pointers left in `logoParts` are null after this, so its size is printed before and it is
  // not used again.
  for (auto& p : logoParts) parts.push_back(std::move(p));
  TMemoryLogger logger;
  // The 2 counts whole messages, not submits: one submit for the tone and two for the logo come
  // back as two messages.
  const auto received = ThereAndBack(parts, 2, logger);
  for (const auto& message : received) {
    Json m;
    AddSmartContent(m, *message);
    std::cout << "  back:\n";
    // A message without recognised content shows its error instead, or "no content" if there is
    // none.
    if (m.contains("content")) PrintSmartContent(std::cout, m["content"], "    ");
    else std::cout << "    " << m.value("content_error", std::string("no content")) << "\n";
  }
  if (received.size() < 2) std::cout << "  " << received.size() << " of 2 came back whole\n";
}

// The road through an SMS centre: log-in over UCP to the simulated centre on loopback TCP, a submit
// with a delivery notification, the notification back, and a message the centre delivers.
void CentreDemo() {
  Heading("Through an SMS centre over EMI/UCP: log-in, submit, notification, delivery");
  TSMSCConfig config;
  config.User = "15550100";
  config.Password = "demo-password";
  TSMSCSimulator centre(config);
  centre.ListenTCP();
  TTCPClient tcp;
  tcp.SetHost(centre.GetHost());
  tcp.SetPort(centre.GetPort());
  TEMIClient client;
  client.SetComDevice(&tcp);
  client.GetParams().SetValue("USER", config.User);
  client.GetParams().SetValue("PASSWORD", config.Password);
  std::vector<std::string> notes, messages;
  // Set before Open, so that nothing the centre sends after log-in is missed. Results are skipped;
  // only operations started by the centre are noted.
  client.OnRxCommand = [&](TObject*, std::uint8_t ot, std::uint8_t, bool result, const std::string& data) {
    if (result) return;
    if (ot == kOTNotification) {
      auto n = GetDeliveryNotificationItem(data);
      // Dst 0 is delivered and 1 is buffered; every other value is shown as not delivered.
      notes.push_back(std::string(n->Dst == 0 ? "delivered" : n->Dst == 1 ? "buffered" : "not delivered") + " to " + n->AdC);
    } else if (ot == kOTDeliver) {
      auto m = GetDeliverySMItem(data);
      messages.push_back(m->OAdC + ": " + DeliveredText(*m));
    }
  };
  client.Open();
  std::cout << "  logged in to the simulated centre at " << centre.GetHost() << " port " << centre.GetPort()
            << " as " << config.User << "\n";
  TEMISubmitMessage m;
  m.Destination = "15551234567";
  // Asks the centre for the notification that the loop below waits for.
  m.NotificationType = 1;
  TextSubmit("Your table for two is booked for 19:30.", m);
  const TDateTime scts = client.smSubmitMessage(m);
  std::cout << "  submitted to " << m.Destination << ", the centre's time stamp " << DateTimeToStr(scts) << "\n";
  centre.Deliver("15551234567", config.User, "Thanks, see you then!");
  // The notification and the delivery may come in either order, so both are awaited, for 100
  // rounds at most. One that never comes is simply not printed.
  for (int waited = 0; (notes.empty() || messages.empty()) && waited < 10000; waited += 100) CheckSynchronize(100);
  for (const std::string& n : notes) std::cout << "  notification: " << n << "\n";
  for (const std::string& text : messages) std::cout << "  delivered by the centre, from " << text << "\n";
  // Closed while `notes` and `messages`, which the handler fills by reference, still exist:
  // declared after `client`, they are destroyed before it.
  client.Close();
  client.SetComDevice(nullptr);
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
  auto* demo = app.add_subcommand("demo", "Show the library at work on a few messages");
  // Runs only when the command line selects demo. The stages follow the order that the opening
  // line announces, so change both together.
  demo->callback([] {
    std::cout << "smskit demo: the PDU codec, a long message through a GSM modem, a tone and a logo, a gateway "
                 "session, then an SMS centre\n";
    CodecDemo();
    RoadDemo();
    SmartDemo();
    GatewayDemo();
    CentreDemo();
  });
}

}  // namespace smskit::tool
