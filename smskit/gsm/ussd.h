// USSD (GSM 07.07 §7.15 AT+CUSD, GSM 02.90): the strings a device takes and gives in its +CUSD
// lines, in the coding its model uses (TUSSDCoding, gsm_equipment.h), and the reading of a +CUSD
// line, also one whose quoted text runs over several lines. TGSM::SendUSSD (gsm.h) drives them.
//
// The data coding scheme of a USSD string is that of cell broadcast (TS 23.038 §5): 0x0F is the
// GSM default alphabet with no language given, 0x48 UCS-2.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "smskit/gsm/gsm_equipment.h"

namespace smskit {

// GSM 07.07 §7.15 <m> of a +CUSD line.
enum TUSSDStatus {
  usdDone = 0,               // no further action required
  usdFurtherAction = 1,      // the network asks for a reply (a menu)
  usdTerminated = 2,         // the network ended the session
  usdOtherClient = 3,        // another local client has answered
  usdNotSupported = 4,       // the operation is not supported (the network refused the request)
  usdNetworkTimeOut = 5,     // the network timed out
};

// A status's text ("no further action required", ...); "unknown status" otherwise.
const char* USSDStatusText(int status);
// Whether a status means the request failed (3, 4, 5 and unknown values).
bool USSDStatusIsError(int status);

// The data coding scheme sent with every request.
inline constexpr int kUSSDRequestDCS = 0x0F;

// The <str> of an AT+CUSD request for the UTF-8 `text` in `coding` (without quotes). Raises
// EGSMError when the text holds a character the coding cannot carry (plain and packed take the
// GSM default alphabet only), when it is longer than a USSD string (182 septets, 91 UCS-2
// characters), or, in plain coding, when it holds something that would change the command.
std::string USSDEncode(std::string_view text, TUSSDCoding coding);
// The UTF-8 text of a <str> with data coding scheme `dcs` (-1: none given, the default
// alphabet) as a device of `coding` shows it. Malformed hex reads as the string itself, so that
// nothing a device sent is lost.
std::string USSDDecode(std::string_view str, int dcs, TUSSDCoding coding);

// One +CUSD line read: its status, text (UTF-8, empty when none came) and data coding scheme.
struct TUSSDAnswer {
  int Status = -1;
  std::string Text;
  int DCS = -1;
  bool HasText = false;
};

// Reads "+CUSD: <m>[,<str>[,<dcs>]]"; false for a line that is not one (or has no number).
bool ParseUSSDLine(std::string_view line, TUSSDAnswer& answer, TUSSDCoding coding);

// Gathers the lines of one +CUSD indication: a quoted text may hold line ends, so a line that
// opens a quote and does not close it goes on in the next lines. Bounded: past kMaxUSSDLine bytes
// the text ends where it is.
class TUSSDLines {
 public:
  static constexpr std::size_t kMaxUSSDLine = 4096;

  // Whether `line` begins a +CUSD indication.
  static bool Starts(std::string_view line);
  // Takes a line of the indication being gathered (the first one Starts). True when the
  // indication is complete: Take() then gives it, its lines joined by "\n".
  bool Feed(std::string_view line);
  bool Pending() const { return pending_; }
  std::string Take();
  void Reset();

 private:
  std::string text_;
  bool pending_ = false;
  bool quoted_ = false;
};

}  // namespace smskit
