// Directory record text (vCard, vCalendar, iMelody): it parses, or fails with EGSMError; what
// parses is written again (or refused, for an entry that would read as the END line), and the text
// written reads back to the same entries and parameters. (A property name that holds "=" reads
// back split at it: name=value entries cannot tell; so the check starts from the written text.)
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/smart_fuzz.h"
#include "smskit/xsms/mime_directory.h"

namespace {

// A directory record of any kind; its text holds every entry with its parameters.
class TAnyRecord {
 public:
  void Decode(std::string_view text) { records_.SetData(text); }
  std::string Encode() const { return records_.GetData(); }

 private:
  smskit::TDirectoryRecords records_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = smskit::fuzz::Bytes(data, size);
  TAnyRecord first;
  std::string written;
  try {
    first.Decode(text);
    written = first.Encode();
  } catch (const smskit::EGSMError&) {
    return 0;
  }
  smskit::fuzz::DecodesStably<TAnyRecord>(written, smskit::fuzz::encodeMayRefuse);
  // The same through a vCard, whose kind is preset.
  smskit::fuzz::DecodesStably<smskit::TSMvCard>(written, smskit::fuzz::encodeMayRefuse);
  return 0;
}
