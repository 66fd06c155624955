// smskit demo: the library at work, step by step, on messages a user meets every day.
#include <iostream>
#include <memory>
#include <string>

#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"
#include "smskit/util/unicode.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/pdu_json.h"

namespace smskit::tool {

namespace {

void Heading(const std::string& title) { std::cout << "\n== " << title << " ==\n"; }

void Show(const Json& j) {
  for (const auto& [key, value] : j.items()) {
    if ((key == "UD" || key == "text") && value == "") continue;
    std::cout << "  " << key << std::string(key.size() < 18 ? 18 - key.size() : 1, ' ')
              << (value.is_string() ? value.get<std::string>() : value.dump()) << "\n";
  }
}

void DecodeAndShow(const std::string& pdu, bool fromCentre) {
  std::cout << "  PDU               " << pdu << "\n";
  std::unique_ptr<TSMS2> sms = TSMS2::CreateSMS(nullptr, pdu, fromCentre);
  Show(SMSToJson(*sms));
}

void CodecDemo() {
  Heading("A delivered message, as a modem hands it over in PDU mode");
  DecodeAndShow("07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37", true);

  Heading("A message to send, valid for 24 hours");
  TSMSSubmit submit;
  submit.DA = "+15551234567";
  submit.SetPDUType2Bits(kBitsValidityFormat, kVpfRelative);
  submit.VP = 1.0;  // one day
  submit.UD = ISOtoSMS("hellohello");
  std::string pdu = submit.GetPDU();
  DecodeAndShow(pdu, false);

  Heading("A text outside the GSM alphabet travels as UCS-2");
  TSMSSubmit unicode;
  unicode.DA = "+15551234567";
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
  back.SetPDU(cb);
  Show(CellBroadcastToJson(back));
}

}  // namespace

void AddDemoCommand(CLI::App& app) {
  auto* demo = app.add_subcommand("demo", "Show the library at work on a few messages");
  demo->callback([] {
    std::cout << "smskit demo: the PDU codec\n";
    CodecDemo();
  });
}

}  // namespace smskit::tool
