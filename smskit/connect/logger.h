// Loggers: turn chunks of traffic, each tagged with a log name and a channel, into readable text.
//
//   TLogger        filtering (AcceptChannel), the lock, AutoOpen; the entry point Log
//   TStreamLogger  the line format; writes to a stream it does not own
//   TFileLogger    appends to a named file, other writers denied while it is open
//
// A line starts with an optional time stamp, then "NAME-" and "CC)" (the channel in two hex
// digits), then the bytes, raw or as "HH " groups. A new line starts when the name or channel
// changes, when OnDivideStream asks for it, or when the line reaches MaxLineLength characters.
// The line state (last name, last channel, line length) belongs to the logger, so connections
// sharing a logger are divided from one another.
//
// Channels used by the library: 1 data sent, 2 data received, 3 error texts of protocol clients.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "smskit/connect/connection.h"
#include "smskit/platform/set.h"
#include "smskit/platform/streams.h"
#include "smskit/platform/threads.h"

namespace smskit {

inline constexpr std::uint8_t kLogChannelSent = 1;
inline constexpr std::uint8_t kLogChannelReceived = 2;
inline constexpr std::uint8_t kLogChannelError = 3;

using TAcceptChannelEvent = std::function<void(TComponent* Sender, const std::string& aLogName,
                                               std::uint8_t aChannel, bool& aAccept)>;

class TLogger : public TConnection {
 public:
  explicit TLogger(TComponent* AOwner = nullptr);
  ~TLogger() override;

  // Formats and writes one chunk. Drops it when the logger is inactive and AutoOpen is false, or
  // when AcceptChannel refuses it. With AutoOpen an inactive logger is opened for this one call
  // and closed again. Safe to call from any thread; exceptions (open or write errors) propagate
  // after the logger's previous state is restored.
  void Log(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText);

  bool GetAutoOpen() const { return FAutoOpen; }
  void SetAutoOpen(bool value);

  // Called before the lock is taken, on whatever thread logs: it must be thread-safe itself.
  TAcceptChannelEvent AcceptChannel;

  // Writes already formatted text.
  virtual void DoLog(const std::string& aText) = 0;
  // The text of one chunk; advances the logger's line state.
  virtual std::string PreformatText(const std::string& aLogName, std::uint8_t aChannel,
                                    const std::string& aText) = 0;

 protected:
  // The lock that serialises formatting and writing (re-entrant); descendants hold it while they
  // change what the formatting or writing reads.
  TCriticalSection& GetLock() { return FLock; }

 private:
  std::atomic<bool> FAutoOpen{false};  // read by Log before the lock is taken
  TCriticalSection FLock;
};

enum TLogFormatFlag {
  lfInsertName,
  lfInsertChannel,
  lfDivideNames,
  lfDivideChannels,
  lfDivideStream,
  lfHexadecimal,
  lfStamp,
  lfAutoCR,
};
using TLogFormatFlags = TSet<TLogFormatFlag>;

inline constexpr TLogFormatFlags kDefaultLogFlags = {lfInsertName, lfInsertChannel, lfDivideNames,
                                                     lfDivideChannels, lfHexadecimal};
inline constexpr int kDefaultMaxLineLength = 80;

// aText is the whole chunk and I the 1-based index of the byte about to be written; both may be
// changed. Setting aDivide starts a new line before byte I.
using TOnDivideStream = std::function<void(TComponent* Sender, const std::string& aLogName,
                                           std::uint8_t aChannel, std::string& aText, int& I,
                                           bool& aDivide)>;

class TStreamLogger : public TLogger {
 public:
  explicit TStreamLogger(TComponent* AOwner = nullptr);

  TStream* GetLogStream() const { return FLogStream; }
  void SetLogStream(TStream* value);

  TLogFormatFlags GetLogFlags() const { return FLogFlags; }
  void SetLogFlags(TLogFormatFlags value);
  int GetMaxLineLength() const { return FMaxLineLength; }
  void SetMaxLineLength(int value);

  // Assigned before logging starts; it runs under the logger's lock.
  TOnDivideStream OnDivideStream;

  std::string PreformatText(const std::string& aLogName, std::uint8_t aChannel,
                            const std::string& aText) override;
  void DoLog(const std::string& aText) override;
  // False unless OnDivideStream is assigned; then what the callback leaves in aDivide.
  virtual bool DivideStream(const std::string& aLogName, std::uint8_t aChannel, std::string& aText,
                            int& I);

 protected:
  // Moves the stream to its end, so output is appended (nothing in the design environment).
  void OpenConn() override;

  // The stamp that starts each line with lfStamp (without the closing ")"): the local date and
  // time in the platform's short date and long time forms.
  virtual std::string StampText();

  // Sets the stream without the inactive check, for descendants that open and close it themselves.
  void AssignLogStream(TStream* value) { FLogStream = value; }

 private:
  TStream* FLogStream = nullptr;
  TLogFormatFlags FLogFlags = kDefaultLogFlags;
  int FMaxLineLength = kDefaultMaxLineLength;
  std::uint8_t FLastChannel = 0;
  std::string FLastName;
  int FLineLength = 0;
  bool FPendingBreak = false;
};

class TFileLogger : public TStreamLogger {
 public:
  explicit TFileLogger(TComponent* AOwner = nullptr);
  ~TFileLogger() override;

  const std::string& GetLogFile() const { return FLogFile; }
  // Switches to another file; an active logger closes the old one (without close events) and
  // opens the new one. An empty name leaves the logger inactive.
  void SetLogFile(const std::string& value);

 protected:
  // Creates the file when missing, opens it for writing with other writers denied (readers
  // allowed) and appends. Touches no file in the design environment.
  void OpenConn() override;
  void CloseConn() override;

 private:
  std::string FLogFile;
  std::unique_ptr<TStream> FFileStream;
};

}  // namespace smskit
