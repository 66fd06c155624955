// TGSM's USSD: requests with AT+CUSD (GSM 07.07 §7.15), their answers, network-initiated USSD.
//
// Every +CUSD line reaches ProcessRxLine, whether it came before the OK of the request (it then
// waits in the receive buffer until the command has completed) or after it; so the request is
// sent as a plain command and its answer is taken from the lines as they are processed.
#include "smskit/gsm/gsm.h"

#include <algorithm>

#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/gsm_messages.h"
#include "smskit/platform/clock.h"
#include "smskit/platform/finally.h"
#include "smskit/platform/format.h"

namespace smskit {

namespace {
constexpr std::size_t kMaxUSSDRawLines = 64;  // kept to pass on as they came when nobody takes USSD
}

TUSSDAnswer TGSM::SendUSSD(const std::string& text, int timeoutMs) {
  const std::string str = USSDEncode(text, GSMEquipmentInfo(FEquipment).USSDCoding);
  Busy();
  TFinally unbusy([this] { Unbusy(); });
  const int timeout = std::max(timeoutMs > 0 ? timeoutMs : FUSSDTimeout, 1);
  FUSSDAnswered = false;
  FUSSDWaiting = true;
  TFinally stopWaiting([this] { FUSSDWaiting = false; });
  // Not repeated: a request repeated could start a second session or run a menu choice twice.
  CheckAT(SendATCommand(Format("AT+CUSD=1,\"%s\",%d", str, kUSSDRequestDCS), atfResultOK, nullptr, 1));

  const std::uint32_t start = GetTickCount();
  for (;;) {
    if (IsMainThread()) cmRxChar();  // the lines that came with the command, and since
    if (FUSSDAnswered) break;
    CheckStopped();
    const std::uint32_t spent = TickDiff(start, GetTickCount());
    if (spent >= static_cast<std::uint32_t>(timeout)) {
      FUSSDWaiting = false;
      try {
        CancelUSSD();
      } catch (const EGSMError&) {
        // The time-out is the error to report.
      }
      GSMErrorFmt(sUSSDNoAnswer, timeout);
    }
    Event_WaitFor(&FAnswerEvent, static_cast<unsigned>(timeout) - spent);
    FAnswerEvent.ResetEvent();
  }
  const TUSSDAnswer answer = FUSSDAnswer;
  if (USSDStatusIsError(answer.Status)) GSMErrorFmt(sUSSDRefused, USSDStatusText(answer.Status), answer.Status);
  return answer;
}

void TGSM::CancelUSSD() { CheckAT(SendATCommand("AT+CUSD=2", atfResultOK, nullptr, 1)); }

void TGSM::DoUSSD(const TUSSDAnswer& answer) {
  if (OnUSSD) OnUSSD(this, answer);
}

bool TGSM::ProcessUSSDLine(const std::string& line) {
  if (!FUSSDLines.Pending() && !TUSSDLines::Starts(line)) return false;
  if (FUSSDRawLines.size() < kMaxUSSDRawLines) FUSSDRawLines.push_back(line);
  if (!FUSSDLines.Feed(line)) return true;
  const std::string whole = FUSSDLines.Take();
  std::vector<std::string> raw;
  raw.swap(FUSSDRawLines);
  TUSSDAnswer answer;
  const bool parsed = ParseUSSDLine(whole, answer, GSMEquipmentInfo(FEquipment).USSDCoding);
  if (parsed && FUSSDWaiting && !FUSSDAnswered) {
    FUSSDAnswer = answer;
    FUSSDAnswered = true;
    FAnswerEvent.SetEvent();  // for a request waiting on another thread
    return true;
  }
  // The answer of a command (AT+CUSD? shows the presentation setting) is an ordinary line.
  if (parsed && !FLineAnswered && OnUSSD) {
    DoUSSD(answer);
    return true;
  }
  const bool quiet = FLineAnswered && !FReportAnswerLines;
  if (!quiet)
    for (const std::string& l : raw) DoUnsolicitedLine(l);
  return true;
}

}  // namespace smskit
