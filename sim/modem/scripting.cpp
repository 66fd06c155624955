// Scripted answers and fault injection, and the log of what the device received.
#include <algorithm>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"

namespace smskit {

using namespace simat;

namespace {

// A star counts only at the end, as a prefix match; elsewhere it is an ordinary character. Case is
// ignored, and an empty pattern matches only an empty line.
bool MatchLine(std::string_view pattern, std::string_view line) {
  if (pattern == "*") return true;
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return line.size() >= pattern.size() && EqualsNoCase(line.substr(0, pattern.size()), pattern);
  }
  return EqualsNoCase(pattern, line);
}

}  // namespace

// Takes no lock itself, so the caller must hold the one the waiting methods use. All waiters are
// woken because each checks its own condition.
void TModemSimulator::AddLog(const std::string& entry) {
  Log.push_back(entry);
  PendingLogCallbacks.push_back(entry);
  LogChanged.notify_all();
}

// The first match in order of adding wins, so an early "*" hides what was added later. The pointer
// leads into Replies and must not be used after that entry is removed.
TModemReply* TModemSimulator::MatchReply(const std::string& line) {
  for (auto it = Replies.begin(); it != Replies.end(); ++it) {
    if (!MatchLine(it->Match, line)) continue;
    return &*it;
  }
  return nullptr;
}

void TModemSimulator::AddReply(TModemReply reply) {
  std::lock_guard<std::mutex> guard(Lock);
  Replies.push_back(std::move(reply));
}

void TModemSimulator::AnswerWith(const std::string& match, const std::string& result, int times) {
  std::lock_guard<std::mutex> guard(Lock);
  TModemReply reply;
  reply.Match = match;
  // Framed now, with the Verbose and Quiet settings of this moment; a later change of them does
  // not alter the stored answer.
  reply.Answer = FinalText(result);
  reply.Times = times;
  Replies.push_back(std::move(reply));
}

void TModemSimulator::Silence(const std::string& match, int times) {
  std::lock_guard<std::mutex> guard(Lock);
  TModemReply reply;
  reply.Match = match;
  // An empty Answer is not the same as none: SendResponse takes it as the full answer, and
  // SendChunked then sends nothing.
  reply.Answer = std::string();
  reply.Times = times;
  Replies.push_back(std::move(reply));
}

void TModemSimulator::ClearReplies() {
  std::lock_guard<std::mutex> guard(Lock);
  Replies.clear();
}

// Size 0 turns the cutting off. The gap is for answers without a matching reply, since a reply
// brings its own.
void TModemSimulator::SetChunking(std::size_t size, std::chrono::milliseconds gap) {
  std::lock_guard<std::mutex> guard(Lock);
  ChunkSize = size;
  ChunkGap = gap;
}

void TModemSimulator::SetAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> guard(Lock);
  AnswerDelay = delay;
}

// Send expects Lock to be held, so it is taken here for callers from outside.
void TModemSimulator::Emit(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(Lock);
  Send(bytes);
}

void TModemSimulator::EmitLine(const std::string& line) {
  std::lock_guard<std::mutex> guard(Lock);
  Send(InfoLine(line));
}

// Goes round the four lines, so a count of 5 repeats the first one at the end.
std::string TModemSimulator::NoiseText(std::size_t count) {
  static const char* const kLines[] = {"^RSSI: 17", "^BOOT: 20613412,0,0,0,72", "^MODE: 5,4", "+CIEV: 2,3"};
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += std::string("\r\n") + kLines[i % 4] + "\r\n";
  return text;
}

void TModemSimulator::EmitNoise(std::size_t count) { Emit(NoiseText(count)); }

// No Answer is set, so the real answer stays and the noise goes around it. Lock is left to
// AddReply, because taking it twice on one thread would hang.
void TModemSimulator::NoiseDuring(const std::string& match, std::size_t count) {
  TModemReply noise;
  noise.Match = match;
  noise.Before = NoiseText(count / 2);
  // The second half takes the odd line: a count of 5 gives 2 before the answer and 3 inside it.
  noise.Inject = NoiseText(count - count / 2);
  // This value makes SendResponse put the noise just before the final result.
  noise.InjectAt = std::string::npos;
  noise.Times = 0;
  AddReply(noise);
}

std::vector<std::string> TModemSimulator::GetLog() const {
  std::lock_guard<std::mutex> guard(Lock);
  return Log;
}

void TModemSimulator::SetLogHandler(std::function<void(const std::string& entry)> handler) {
  std::lock_guard<std::mutex> guard(Lock);
  LogHandler = std::move(handler);
}

void TModemSimulator::ClearLog() {
  std::lock_guard<std::mutex> guard(Lock);
  Log.clear();
}

// The log is checked before any waiting, so entries already there count. False means the deadline
// passed. ClearLog starts the count again from zero.
bool TModemSimulator::WaitForLog(std::size_t count, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> guard(Lock);
  return LogChanged.wait_for(guard, deadline, [&] { return Log.size() >= count; });
}

// The whole entry must be equal, including case; patterns as in MatchLine do not work here.
bool TModemSimulator::WaitForEntry(const std::string& entry, std::chrono::milliseconds deadline) {
  std::unique_lock<std::mutex> guard(Lock);
  return LogChanged.wait_for(guard, deadline,
                             [&] { return std::find(Log.begin(), Log.end(), entry) != Log.end(); });
}

}  // namespace smskit
