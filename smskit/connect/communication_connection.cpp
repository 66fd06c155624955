/*
 * Puts logging around a transport's own Write and Read, so descendants supply just the raw
 * transfer.
 */
#include "smskit/connect/communication_connection.h"

#include <algorithm>

namespace smskit {

TCommunicationConnection::TCommunicationConnection(TComponent* AOwner) : TLogConnection(AOwner) {}

int TCommunicationConnection::Send(const std::string& s) {
  Log(kLogChannelSent, s);
  return Write(s.data(), static_cast<int>(s.size()));
}

std::string TCommunicationConnection::Retrieve(int count) {
  // A negative count becomes 0; cast directly to size_t it would ask for a huge string.
  std::string result(static_cast<std::size_t>(std::max(count, 0)), '\0');
  const int n = Read(result.data(), static_cast<int>(result.size()));
  // A transport cannot have read more than was asked, nor less than nothing.
  result.resize(static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(result.size()))));
  // An empty read is logged as well.
  Log(kLogChannelReceived, result);
  return result;
}

void TCommunicationConnection::DoOnRxChar(int Count) { OnRxChar.Call(this, Count); }

}  // namespace smskit
