/*
 * Turns chunks of traffic into log text and writes them to a stream or file. Log filters a chunk,
 * takes the lock, opens the logger if needed, formats with PreformatText, writes with DoLog and
 * restores the earlier open state. Line length, last name, last channel and an owed line break
 * persist between chunks, so one line can continue across several of them. The file logger creates
 * its own stream in OpenConn and lends it to the stream logger until CloseConn.
 */
#include "smskit/connect/logger.h"

#include <sys/stat.h>

#include <algorithm>

#include "smskit/connect/helpers.h"
#include "smskit/platform/datetime.h"
#include "smskit/platform/exceptions.h"
#include "smskit/platform/file_stream.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLineBreak[] = "\r\n";

[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TFileLogger>()}), true);

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

// Creates a missing log file without emptying one that another process created meanwhile.
void CreateEmptyFile(const std::string& name) {
  try {
    TFileStream create(name, fmOpenWrite | fmOpenOrCreate | fmShareDenyNone);
  } catch (const EFOpenError& e) {
    throw EFCreateError(e.Message);
  }
}

}  // namespace

// ---- TLogger ----

TLogger::TLogger(TComponent* AOwner) : TConnection(AOwner) {}

TLogger::~TLogger() = default;

void TLogger::SetAutoOpen(bool value) {
  CheckInactive();
  FAutoOpen = value;
}

void TLogger::Log(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText) {
  if (!GetActive() && !FAutoOpen) return;
  bool accept = true;
  // Runs before the lock is taken, so several threads can be in this handler at once.
  if (AcceptChannel) AcceptChannel(this, aLogName, aChannel, accept);
  if (!accept) return;

  TLockGuard hold(FLock);
  const bool wasActive = GetActive();
  // Closed by another thread since the first look: drop the chunk as an inactive logger does.
  if (!wasActive && !FAutoOpen) return;
  try {
    // Returns at once if already active. Otherwise an auto-open logger is opened for this chunk
    // alone and closed again below.
    Open();
    DoLog(PreformatText(aLogName, aChannel, aText));
  } catch (...) {
    try {
      SetActive(wasActive);
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  SetActive(wasActive);
}

// ---- TStreamLogger ----

TStreamLogger::TStreamLogger(TComponent* AOwner) : TLogger(AOwner) {}

void TStreamLogger::SetLogStream(TStream* value) {
  CheckInactive();
  FLogStream = value;
}

void TStreamLogger::SetLogFlags(TLogFormatFlags value) {
  TLockGuard hold(GetLock());
  FLogFlags = value;
}

void TStreamLogger::SetMaxLineLength(int value) {
  TLockGuard hold(GetLock());
  FMaxLineLength = value;
}

std::string TStreamLogger::StampText() { return DateTimeToStr(Now()); }

std::string TStreamLogger::PreformatText(const std::string& aLogName, std::uint8_t aChannel,
                                         const std::string& aText) {
  const TLogFormatFlags flags = FLogFlags;
  const bool hex = flags.Contains(lfHexadecimal);
  std::string text = aText;  // OnDivideStream may change it
  std::string result;
  result.reserve(text.size() * (hex ? 3 : 1) + 32);
  std::string stamp;
  bool stamped = false;

  auto add = [&](const char* p, std::size_t n) {
    result.append(p, n);
    FLineLength += static_cast<int>(n);
  };
  auto addChannel = [&] {
    char part[4] = {kHexDigits[aChannel >> 4], kHexDigits[aChannel & 0x0F], ')', ' '};
    add(part, hex ? 3 : 4);
  };

  // After the first byte written the last name and channel are this chunk's; compare once.
  bool nameDiffers = aLogName != FLastName;
  bool channelDiffers = aChannel != FLastChannel;

  int I = 1;
  while (I >= 1 && I <= static_cast<int>(text.size())) {
    // True when no line break is due before this output: the line is empty and any break before it
    // has already been written.
    bool wasEmpty = FLineLength == 0 && !FPendingBreak;
    bool divide = false;
    if (flags.Contains(lfDivideNames) && nameDiffers) {
      divide = true;
    } else if (flags.Contains(lfDivideChannels) && channelDiffers) {
      divide = true;
    } else if (flags.Contains(lfDivideStream) && DivideStream(aLogName, aChannel, text, I)) {
      divide = true;
    }
    // The callback may have moved I or shortened the text.
    if (I < 1 || I > static_cast<int>(text.size())) break;
    if (divide) {
      FLineLength = 0;
      wasEmpty = false;
    }

    const bool atLineStart = FLineLength == 0;
    if (atLineStart) {
      if (!wasEmpty) {
        result += kLineBreak;
        FPendingBreak = false;
      }
      if (flags.Contains(lfStamp)) {
        // The time is taken once, so lines begun by the same chunk share one stamp; its characters
        // count towards the line length.
        if (!stamped) {
          stamp = StampText() + ")";
          stamped = true;
        }
        add(stamp.data(), stamp.size());
      }
    }

    // A new name brings the channel with it even if the channel is unchanged. With both flags,
    // name COM on channel 0x1F gives "COM-1F) ", without the final space in hexadecimal mode.
    if ((nameDiffers || atLineStart) && flags.Contains(lfInsertName)) {
      add(aLogName.data(), aLogName.size());
      add("-", 1);
      if (flags.Contains(lfInsertChannel)) addChannel();
    } else if ((channelDiffers || atLineStart) && flags.Contains(lfInsertChannel)) {
      addChannel();
    }
    FLastChannel = aChannel;
    if (nameDiffers) FLastName = aLogName;
    nameDiffers = channelDiffers = false;

    // The data. Without lfDivideStream nothing can start a new line before the line is full, so
    // the bytes up to that point are written in one run.
    const int size = static_cast<int>(text.size());
    const int width = hex ? 3 : 1;
    int run = 1;
    if (!flags.Contains(lfDivideStream)) {
      run = size - I + 1;
      // Rounds up, because a line ends once it reaches the limit: with limit 10 and an empty line
      // in hexadecimal mode, (10 - 0 + 2) / 3 gives 4 bytes, 12 columns. If a prefix already fills
      // the line, one byte is still written so that the loop advances.
      if (FMaxLineLength != 0 && FMaxLineLength > FLineLength)
        run = std::min(run, (FMaxLineLength - FLineLength + width - 1) / width);
      else if (FMaxLineLength != 0)
        run = 1;
    }
    const std::size_t at = result.size();
    result.resize(at + static_cast<std::size_t>(run * width));
    char* out = result.data() + at;
    const char* in = text.data() + (I - 1);
    for (int k = 0; k < run; ++k) {
      const auto byte = static_cast<unsigned char>(in[k]);
      if (hex) {
        *out++ = kHexDigits[byte >> 4];
        *out++ = kHexDigits[byte & 0x0F];
        *out++ = ' ';
      } else {
        *out++ = static_cast<char>(byte);
      }
    }
    FLineLength += run * width;
    I += run;

    // At the end of the text the break is only noted, so that lfAutoCR below can settle it with
    // its own break instead of adding a second one.
    if (FMaxLineLength != 0 && FLineLength >= FMaxLineLength) {
      if (I <= static_cast<int>(text.size()))
        result += kLineBreak;
      else
        FPendingBreak = true;  // owed to this logger's next output
      FLineLength = 0;
    }
  }

  if (flags.Contains(lfAutoCR)) {
    result += kLineBreak;
    FLineLength = 0;
    FPendingBreak = false;
  }
  FLastChannel = aChannel;
  if (nameDiffers) FLastName = aLogName;
  return result;
}

// Without a stream the text is dropped, though PreformatText has already advanced the line state.
void TStreamLogger::DoLog(const std::string& aText) {
  if (FLogStream != nullptr) StringToStream(aText, *FLogStream);
}

bool TStreamLogger::DivideStream(const std::string& aLogName, std::uint8_t aChannel,
                                 std::string& aText, int& I) {
  if (!OnDivideStream) return false;
  bool divide = false;
  OnDivideStream(this, aLogName, aChannel, aText, I, divide);
  return divide;
}

void TStreamLogger::OpenConn() {
  if (GetComponentState().Contains(csDesigning)) return;
  if (FLogStream != nullptr) FLogStream->Seek(0, soEnd);
}

// ---- TFileLogger ----

TFileLogger::TFileLogger(TComponent* AOwner) : TStreamLogger(AOwner) {}

TFileLogger::~TFileLogger() { CloseOnDestroy(); }

void TFileLogger::OpenConn() {
  if (GetComponentState().Contains(csDesigning)) return;
  TLockGuard hold(GetLock());
  if (!FileExists(FLogFile)) CreateEmptyFile(FLogFile);
  FFileStream = std::make_unique<TFileStream>(FLogFile, fmOpenWrite | fmShareDenyWrite);
  AssignLogStream(FFileStream.get());
  TStreamLogger::OpenConn();
}

void TFileLogger::CloseConn() {
  TLockGuard hold(GetLock());
  // SetLogStream would raise here, as a normal close runs while the logger still counts as active.
  // The pointer is cleared before the stream is destroyed so that it never dangles. After a failed
  // open FFileStream may be null, which reset accepts.
  AssignLogStream(nullptr);
  FFileStream.reset();
}

void TFileLogger::SetLogFile(const std::string& value) {
  // While reading, the name is only stored; opening waits for Loaded, so the order of stored
  // properties does not matter.
  if (GetComponentState().Contains(csReading)) {
    FLogFile = value;
    return;
  }
  if (value == FLogFile) return;
  // The lock must be re-entrant, because CloseConn and OpenConn take it again below.
  TLockGuard hold(GetLock());
  const bool wasActive = GetActive();
  CloseSilently();
  FLogFile = value;
  // An empty name leaves the logger closed. Reopening raises the open events although the close
  // raised none; if it fails, the new name stays and the logger is inactive.
  if (!FLogFile.empty()) SetActive(wasActive);
}

}  // namespace smskit
