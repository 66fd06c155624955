// Everything the device sends, framed as V.25ter says for the current settings, through one
// ordered queue that delays and cuts answers as scripted.
#include <algorithm>
#include <string>

#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"
#include "smskit/gsm/gsm_messages.h"

namespace smskit {

using namespace simat;

namespace {

// The last line of a framed answer: where an injection "before the final result" goes.
std::size_t FinalLineStart(const std::string& text) {
  // Text that is too short or does not end in CR LF, such as the numeric "0\r", has no framed last
  // line, so the injection goes at its end.
  if (text.size() < 4 || text.compare(text.size() - 2, 2, "\r\n") != 0) return text.size();
  // The search starts before the closing CR LF. For "\r\n+CSQ: 17,99\r\n\r\nOK\r\n", 21 characters
  // long, it finds position 15, where the frame of OK begins.
  std::size_t at = text.rfind("\r\n", text.size() - 3);
  return at == std::string::npos ? 0 : at;
}

}  // namespace

std::string TModemSimulator::InfoLine(std::string_view text) const {
  return Verbose ? "\r\n" + std::string(text) + "\r\n" : std::string(text) + "\r\n";
}

// Only OK and ERROR have a numeric form here; with Verbose off, any other result stays text and
// loses just its leading CR LF.
std::string TModemSimulator::FinalText(std::string_view result) const {
  if (Quiet) return {};
  if (Verbose) return "\r\n" + std::string(result) + "\r\n";
  if (result == "OK") return std::to_string(kResultOk) + "\r";
  if (result == "ERROR") return std::to_string(kResultError) + "\r";
  return std::string(result) + "\r\n";
}

std::string TModemSimulator::CmeText(int code) const {
  if (ErrorMode == 0) return "ERROR";
  // The texts are looked up at 5000 plus the code, so code 30 is message 5030. A code without a
  // text falls through to the number.
  if (ErrorMode == 2)
    if (const char* text = FindMessageText(5000 + code)) return std::string("+CME ERROR: ") + text;
  return "+CME ERROR: " + std::to_string(code);
}

// A scripted Answer replaces the whole text, while a reply without one leaves the real answer and
// only adds to it. A prompt takes the place of the final result.
void TModemSimulator::SendResponse(TResponse& response, const TModemReply* reply) {
  std::string text;
  if (reply && reply->Answer) {
    text = *reply->Answer;
  } else {
    if (!response.Lines.empty()) {
      std::string joined;
      for (std::size_t i = 0; i < response.Lines.size(); ++i) joined += (i ? "\r\n" : "") + response.Lines[i];
      text = InfoLine(joined);
    }
    if (response.Prompt)
      text += "\r\n> ";
    else if (!response.Final.empty())
      text += FinalText(response.Final);
  }
  // The injection goes in before Before is prepended, so InjectAt counts from the start of the
  // answer itself. The cap to the text's size keeps insert from throwing.
  if (reply) {
    if (!reply->Inject.empty())
      text.insert(reply->InjectAt == std::string::npos ? FinalLineStart(text) : std::min(reply->InjectAt, text.size()),
                  reply->Inject);
    text = reply->Before + text;
    SendChunked(text, reply->SplitAt, reply->ChunkGap, AnswerDelay + reply->Delay);
  } else {
    SendChunked(text, {}, ChunkGap, AnswerDelay);
  }
  // Effects run after the answer is queued, so their own output follows it. They are dropped when
  // a scripted answer stands in for a command that is not to be executed.
  if (!(reply && reply->Answer && !reply->Execute))
    for (auto& effect : response.After) effect();
}

// Takes no lock, so the caller must hold Lock. Empty text with a delay is still queued, as a
// pause. While a timer is pending the segment just waits its turn.
void TModemSimulator::Send(std::string bytes, std::chrono::milliseconds delay) {
  if (bytes.empty() && delay.count() == 0) return;
  Outgoing.push_back({std::move(bytes), delay});
  if (!PumpScheduled) Pump();
}

void TModemSimulator::SendChunked(const std::string& bytes, const std::vector<std::size_t>& splitAt,
                                  std::chrono::milliseconds gap, std::chrono::milliseconds delay) {
  if (bytes.empty()) return;
  std::vector<std::size_t> cuts;
  // Explicit cut positions win over the general chunk size.
  if (!splitAt.empty()) {
    for (std::size_t at : splitAt)
      if (at > 0 && at < bytes.size()) cuts.push_back(at);
    // The pieces are taken from left to right, so the cuts must rise without repeats. Ten bytes
    // with cuts 7, 3, 3 and 12 lose the 12 and go out as 3, 4 and 3 bytes.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  } else if (ChunkSize > 0) {
    for (std::size_t at = ChunkSize; at < bytes.size(); at += ChunkSize) cuts.push_back(at);
  }
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    std::size_t to = i < cuts.size() ? cuts[i] : bytes.size();
    Send(bytes.substr(from, to - from), i == 0 ? delay : gap);
    from = to;
  }
}

// Needs Lock held. A delayed segment at the front holds back all behind it, which keeps the output
// in the order it was queued.
void TModemSimulator::Pump() {
  PumpScheduled = false;
  while (!Outgoing.empty()) {
    TSegment& segment = Outgoing.front();
    if (segment.Delay.count() > 0) {
      auto delay = segment.Delay;
      // Cleared before the wait, so the next call writes this segment instead of waiting for it
      // again.
      segment.Delay = std::chrono::milliseconds(0);
      PumpScheduled = true;
      Line.Schedule(delay, [this] {
        // The timer fires outside the call that set it, so it has to take Lock itself.
        std::lock_guard<std::mutex> guard(Lock);
        Pump();
      });
      return;
    }
    Line.Write(segment.Bytes);
    Outgoing.pop_front();
  }
}

}  // namespace smskit
