// TLogConnection: a connection that hands every chunk of its traffic to a logger under its own
// log name, after an optional reformatting step (OnFormatLog, or DoFormatLog in a descendant
// that turns protocol data into readable text).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "smskit/connect/connection.h"
#include "smskit/connect/logger.h"
#include "smskit/platform/streams.h"

namespace smskit {

using TFormatLogEvent = std::function<void(TComponent* Sender, std::uint8_t aChannel, std::string& aText)>;

class TLogConnection : public TConnection {
 public:
  explicit TLogConnection(TComponent* AOwner = nullptr);

  // Not owned. The application clears the link before it destroys the logger.
  TLogger* GetLogger() const { return FLogger.load(); }
  void SetLogger(TLogger* value) { FLogger = value; }
  const std::string& GetLogName() const { return FLogName; }
  void SetLogName(const std::string& value) { FLogName = value; }

  // Formats a copy of the text through DoFormatLog (always, even without a logger) and logs it
  // on the channel. Logger errors (a log file that cannot be opened) propagate.
  void Log(std::uint8_t aChannel, const std::string& aText);
  // Logs the whole stream, whatever its position; the position is left as it was.
  void LogFromStream(std::uint8_t aChannel, TStream& aStream);

  TFormatLogEvent OnFormatLog;

 protected:
  virtual void DoFormatLog(std::uint8_t aChannel, std::string& aText);

 private:
  std::atomic<TLogger*> FLogger{nullptr};  // read by whichever thread logs
  std::string FLogName;
};

}  // namespace smskit
