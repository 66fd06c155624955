// What a GSM device sends, through the parsers of TGSM: the lines of the input (split at LF) go
// to the unsolicited-line parser one after the other, and together, as an answer, to the AT+CMGR
// and AT+CMGL parsers, in PDU and in text mode. The first byte picks the equipment model.
// Properties: only the documented errors (EGSMError, EConvertError) come out; after an error no
// half-read message waits; the body length asked of the line cutter stays bounded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/sms_answers.h"
#include "smskit/gsm/unsolicited_parser.h"
#include "smskit/platform/exceptions.h"
#include "smskit/platform/string_list.h"

namespace {

struct Link : smskit::TGSMLink {
  bool sca = true;
  bool SCAinPDU() const override { return sca; }
  std::string GetSCA() const override { return "+4917000"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto eq = static_cast<smskit::TGSMEquipment>(data[0] % smskit::kGSMEquipmentCount);
  Link link;
  link.sca = smskit::GSMEquipmentInfo(eq).SCAinPDU;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  smskit::TStringList lines;
  for (std::size_t eol; (eol = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(eol + 1))
    lines.Add(std::string(rest.substr(0, eol)));
  lines.Add(std::string(rest));

  for (std::uint8_t format : {smskit::kSMSFormatPDU, smskit::kSMSFormatText}) {
    smskit::TUnsolicitedParser parser(&link);
    parser.SetEquipment(eq);
    parser.SetFormat(format);
    for (int i = 0; i < lines.GetCount(); ++i) {
      try {
        parser.Feed(lines[i]);
      } catch (const smskit::EGSMError&) {
        FUZZ_CHECK(!parser.HasPendingBody());
      } catch (const smskit::EConvertError&) {
        FUZZ_CHECK(!parser.HasPendingBody());
      }
      FUZZ_CHECK(parser.GetExpectedBodyLength() >= 0);
      FUZZ_CHECK(parser.GetExpectedBodyLength() <= static_cast<int>(smskit::kMaxATLine));
    }
    try {
      int status = -1;
      smskit::ParseCMGR(&link, format, lines, status);
    } catch (const smskit::EGSMError&) {
    } catch (const smskit::EConvertError&) {
    }
    try {
      smskit::ParseCMGL(&link, format, lines);
    } catch (const smskit::EGSMError&) {
    } catch (const smskit::EConvertError&) {
    }
  }
  return 0;
}
