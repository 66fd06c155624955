// Decodes a delivered message given as PDU hex and prints its sender and text.
#include <iostream>
#include <memory>

#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/gsm/tpdu_types.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: decode_pdu HEX\n";
    return 2;
  }
  try {
    std::unique_ptr<smskit::TSMS2> sms = smskit::TSMS2::CreateSMS(nullptr, argv[1], smskit::sdFromNetwork);
    auto* deliver = dynamic_cast<smskit::TSMSDeliver*>(sms.get());
    if (!deliver) {
      std::cerr << "not an SMS-DELIVER\n";
      return 1;
    }
    std::cout << deliver->OA << ": " << smskit::SMStoISO(deliver->UD) << "\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
