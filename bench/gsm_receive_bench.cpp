// The GSM receive path: 64 KiB of what a device sends (answer lines, indications, a delivered
// PDU with its body) cut into 64-byte chunks, through the line framer alone, the AT engine's
// answer collector and TGSM's background parser (the chunks as the port's event thread hands
// them over, then the parser on this thread, as the main loop runs it). bytes_per_second counts
// the device's bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/side_by_side.h"
#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/gsm.h"
#include "smskit/gsm/line_framer.h"

namespace {

using namespace smskit;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using smskit_bench::Register;

constexpr std::size_t kStreamSize = 64 * 1024;
constexpr std::size_t kChunk = 64;

std::vector<std::string> Chunks() {
  const std::string piece =
      "\r\n+CSQ: 17,99\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n\r\n+CMT: ,24\r\n"
      "07919730071111F1040B919761981242F30000421060314025400548656C6C6F\r\n\r\nRING\r\n";
  std::string stream;
  while (stream.size() < kStreamSize) stream += piece;
  std::vector<std::string> chunks;
  for (std::size_t at = 0; at < stream.size(); at += kChunk) chunks.push_back(stream.substr(at, kChunk));
  return chunks;
}

// The background parser without a port.
class TBenchGSM : public TGSM {
 public:
  using TGSM::cmRxChar;
  using TGSM::ReceiveChunk;
};

void RegisterAll() {
  const std::vector<std::string> chunks = Chunks();
  const auto bytes = [](benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kStreamSize));
  };

  Register("line framer, 64 KiB in 64-byte chunks", kSmskit, [chunks, bytes](benchmark::State& state) {
    for (auto _ : state) {
      TLineFramer framer(kDeviceLines);
      TFramedLine line;
      std::size_t lines = 0;
      for (const std::string& c : chunks) {
        framer.Feed(c);
        while (framer.Next(line)) {
          if (line.Text.starts_with("+CMT:")) framer.ExpectBody(512);
          ++lines;
        }
      }
      benchmark::DoNotOptimize(lines);
    }
    bytes(state);
  });

  Register("answer collector, 64 KiB in 64-byte chunks", kSmskit, [chunks, bytes](benchmark::State& state) {
    TStringList codes;
    SetDefaultResultCodes(codes);
    for (auto _ : state) {
      TATAnswer answer;
      TStringList lines;
      answer.Start("+CSQ", &codes, &lines);
      answer.SetFlags(atfResultOK | atfAnswer | atfFilter);
      std::uint64_t at = 0;
      for (const std::string& c : chunks) {
        answer.Feed(c, ChunkEndsLine(c, false), at);
        at += c.size();
      }
      benchmark::DoNotOptimize(lines.GetCount());
    }
    bytes(state);
  });

  Register("background parser, 64 KiB in 64-byte chunks", kSmskit, [chunks, bytes](benchmark::State& state) {
    for (auto _ : state) {
      TBenchGSM gsm;
      int events = 0;
      gsm.OnUnsolicitedLine = [&](TObject*, const std::string&) { ++events; };
      gsm.OnUnsolicitedSMS = [&](TObject*, int, TSMS*) { ++events; };
      for (const std::string& c : chunks) {
        gsm.ReceiveChunk(c);
        gsm.cmRxChar();
      }
      benchmark::DoNotOptimize(events);
    }
    bytes(state);
  });
  Note("background parser, 64 KiB in 64-byte chunks", kSmskit,
       "each iteration also builds and ends a TGSM (its worker thread); the messages are decoded");
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
