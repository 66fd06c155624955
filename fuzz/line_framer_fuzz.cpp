// The receive framer on any byte stream: the first byte picks the line ending and a chunk size,
// the second a body length asked after every line that starts with "+". Properties: the lines
// and bodies, and the bytes dropped, do not depend on how the stream is cut; no line is longer
// than kMaxATLine; what the framer keeps stays bounded; every line lies inside the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "smskit/gsm/line_framer.h"

namespace {

struct TRun {
  std::vector<smskit::TFramedLine> Lines;
  std::size_t Dropped = 0;
};

TRun Frame(smskit::TLineEnding ending, std::size_t bodyLength, std::string_view stream, std::size_t chunk) {
  smskit::TLineFramer framer(ending);
  TRun run;
  smskit::TFramedLine line;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    framer.Feed(stream.substr(at, chunk));
    FUZZ_CHECK(framer.Buffered() <= 2 * smskit::kMaxATLine + chunk);
    while (framer.Next(line)) {
      FUZZ_CHECK(line.Text.size() <= smskit::kMaxATLine);
      FUZZ_CHECK(line.Start <= line.End && line.End <= stream.size());
      if (!line.Body && bodyLength > 0 && line.Text.starts_with("+")) framer.ExpectBody(bodyLength);
      run.Lines.push_back(line);
    }
    run.Dropped += framer.TakeDropped();
  }
  return run;
}

bool Same(const TRun& a, const TRun& b) {
  if (a.Dropped != b.Dropped || a.Lines.size() != b.Lines.size()) return false;
  for (std::size_t i = 0; i < a.Lines.size(); ++i) {
    const smskit::TFramedLine& x = a.Lines[i];
    const smskit::TFramedLine& y = b.Lines[i];
    if (x.Text != y.Text || x.Start != y.Start || x.End != y.End || x.Body != y.Body) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const smskit::TLineEnding ending = (data[0] & 1) ? smskit::kAnswerLines : smskit::kDeviceLines;
  const std::size_t chunk = 1 + (data[0] >> 1) % 64;
  const std::size_t bodyLength = data[1];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 2, size - 2);
  const TRun whole = Frame(ending, bodyLength, stream, stream.size() + 1);
  FUZZ_CHECK(Same(whole, Frame(ending, bodyLength, stream, chunk)));
  FUZZ_CHECK(Same(whole, Frame(ending, bodyLength, stream, 1)));
  return 0;
}
