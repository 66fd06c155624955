/*
 * Formats traffic and passes it to the linked logger; LogFromStream reads a whole stream and then
 * goes through Log.
 */
#include "smskit/connect/log_connection.h"

#include "smskit/connect/helpers.h"

namespace smskit {

TLogConnection::TLogConnection(TComponent* AOwner) : TConnection(AOwner) {}

void TLogConnection::Log(std::uint8_t aChannel, const std::string& aText) {
  std::string text = aText;
  DoFormatLog(aChannel, text);
  // One load serves both the null test and the call, so a link cleared in between cannot yield a
  // null pointer here.
  if (TLogger* logger = FLogger.load()) logger->Log(FLogName, aChannel, text);
}

void TLogConnection::LogFromStream(std::uint8_t aChannel, TStream& aStream) {
  const std::int64_t position = aStream.GetPosition();
  std::string content;
  try {
    aStream.SetPosition(0);
    content = StreamToString(aStream);
  } catch (...) {
    aStream.SetPosition(position);
    throw;
  }
  aStream.SetPosition(position);
  Log(aChannel, content);
}

void TLogConnection::DoFormatLog(std::uint8_t aChannel, std::string& aText) {
  if (OnFormatLog) OnFormatLog(this, aChannel, aText);
}

}  // namespace smskit
