// Sends a text of any length through a GSM modem and prints every message that arrives, until
// the modem has been quiet for a minute.
//   send_sms /dev/ttyUSB0 +15551234567 "Hello from smskit"
#include <iostream>
#include <memory>

#include "smskit/commconnect/comm.h"
#include "smskit/gsm/gsm.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/threads.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/text_submits.h"

int main(int argc, char** argv) {
  using namespace smskit;
  if (argc != 4) {
    std::cerr << "usage: send_sms DEVICE NUMBER TEXT\n";
    return 2;
  }
  try {
    TComm port;
    port.SetDeviceName(argv[1]);
    TGSM gsm;
    gsm.SetCOMDevice(&port);
    gsm.SetEquipment(eqTC35);
    gsm.SetUnsolicitedIndication({uindSMSDeliver});

    // Received messages arrive on this thread (in CheckSynchronize); long ones come in parts.
    TSMSProtocolStack stack;
    gsm.OnUnsolicitedSMS = [&](TObject*, int index, TSMS* sms) {
      std::unique_ptr<TSMS2> stored;
      if (index >= 0) sms = (stored = gsm.ReadSMS(index)).get();  // announced: read it
      auto* deliver = dynamic_cast<TSMSDeliver*>(sms);
      if (!deliver) return;
      TSMSProtocol* message = nullptr;
      if (deliver->HasUDH() && stack.ProcessSMS(*deliver, message)) {
        if (message->GetStatus() == smspsOK)
          std::cout << deliver->OA << ": " << WideToUTF8(stack.RemoveSMSProtocol(message)->GetText()) << "\n";
      } else if (!deliver->HasUDH()) {  // a message of its own, 7-bit or UCS-2
        bool ucs2 = (deliver->DCS & 0x0C) == 0x08;
        std::cout << deliver->OA << ": "
                  << (ucs2 ? WideToUTF8(deliver->GetWideUD()) : ISOToUTF8(SMStoISO(deliver->UD))) << "\n";
      }
    };

    gsm.Open();
    for (auto& submit : CreateTextSubmits(argv[2], UTF8ToWide(argv[3]))) gsm.SendSMS(*submit);
    while (CheckSynchronize(60000)) {
    }
    gsm.Close();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
