// Smart messages on the road: the content object of a payload the reassembly stack completed, and
// the SMS-SUBMITs that carry a content object to its port.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/smart_message.h"
#include "smskit/xsms/sms_protocol.h"
#include "smskit/xsms/text_submits.h"

namespace smskit {

// The content of a completed protocol object (user data header ports, 8- or 16-bit, or a "//SCK"
// text header) by its destination port; nullptr when the protocol carries no port or the port has
// no content class. A "//SCK" payload that arrived as text is read as octets when it is entirely
// hexadecimal pairs, else as the content's own text (UTF-8). Raises the content's decoding errors,
// and "NBS not complete" while fragments are missing.
std::unique_ptr<TSmartMessage> ContentOf(const TSMSProtocol& protocol);

// The SMS-SUBMITs (8-bit data, user data header with the port pair) that carry `content` to
// `destination`: one message when it fits, else concatenated ones with `reference` (a fresh one by
// default; above 255 the 16-bit element). `port` 0 takes the content's own port; a class without
// one raises "No destination port for %s". The submits carry DA, DCS, UD and TP-UDHI.
std::vector<std::unique_ptr<TSMSSubmit>> CreateContentSubmits(std::string_view destination, const TSmartMessage& content,
                                                             std::uint16_t port = 0, int reference = kFreshReference,
                                                             std::uint16_t sourcePort = 0);

}  // namespace smskit
