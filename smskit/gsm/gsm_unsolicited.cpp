// TGSM's handling of the lines a device sends on its own: the parser says what a line means, this
// carries it out on the main thread (storage selection, events, acknowledgement).
#include "smskit/gsm/gsm.h"

namespace smskit {

void TGSM::ProcessRxLine(const std::string& line) {
  if (!FUnsolicited.HasPendingBody() && ProcessUSSDLine(line)) return;
  FUnsolicited.SetEquipment(FEquipment);
  FUnsolicited.SetFormat(FSMSFormat);
  FUnsolicited.SetNetworkStatus(FNetworkStatus);
  TUnsolicitedEvent event = FUnsolicited.Feed(line);
  FBodyLength = FUnsolicited.HasPendingBody() ? FUnsolicited.GetExpectedBodyLength() : 0;
  // The device's answer to one of our commands is not news when the application asked so.
  const bool quiet = FLineAnswered && !FReportAnswerLines;
  switch (event.Kind) {
    case ukNone:
      break;
    case ukLine:
      // The echo of a password command is no business of the application's log.
      if (!quiet) DoUnsolicitedLine(MaskATSecrets(line));
      break;
    case ukStored:
      Setmem1(event.Storage);
      DoUnsolicitedSMS(event.Index, nullptr);
      break;
    case ukDelivered: {
      const std::unique_ptr<TSMS> message = std::move(event.Message);
      DoUnsolicitedSMS(-1, message.get());
      // GSM 07.05 §3.4.4: at service level 1 the network waits for the acknowledgement.
      if (event.Acknowledge && FServiceLevel >= 1) CheckAT(SendATCommand("AT+CNMA", atfFilter));
      break;
    }
    case ukRegistration:
      if (quiet)
        FNetworkStatus = event.Status;
      else
        DoNetworkRegistration(event.Status);
      break;
    case ukStartUp:
      FAnswerEvent.SetEvent();  // the open waits for it
      break;
  }
}

}  // namespace smskit
