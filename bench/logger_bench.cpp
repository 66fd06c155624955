// Logger throughput: traffic formatted in the default hexadecimal line format (header, "HH "
// groups, a new line every 80 columns), alternating sent and received chunks as a modem dialogue
// does. Formatting alone (into a stream that discards) and through a file logger that appends to
// a scratch file. The bytes_per_second counter is the traffic logged, not the text written.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/side_by_side.h"
#include "smskit/connect/logger.h"

namespace {

using namespace smskit;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using smskit_bench::Register;

// Accepts everything, keeps nothing.
class TNullStream : public TStream {
 public:
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override { return count; }
  std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
};

class TNullLogger : public TStreamLogger {
 public:
  TNullLogger() { SetLogStream(&stream_); }
  ~TNullLogger() override { CloseOnDestroy(); }

 protected:
  void CloseConn() override {}

 private:
  TNullStream stream_;
};

std::string Chunk(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 7 + 1);
  return s;
}

void LogDialogue(benchmark::State& state, TLogger& logger, const std::string& chunk) {
  for (auto _ : state) {
    logger.Log("COM", 1, chunk);
    logger.Log("COM", 2, chunk);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                          static_cast<std::int64_t>(chunk.size()));
}

void RegisterAll() {
  for (std::size_t size : {16u, 4096u}) {
    const std::string chunk = Chunk(size);
    const std::string format = "logger hex format " + std::to_string(size) + "-byte chunks";
    Register(format, kSmskit, [chunk](benchmark::State& state) {
      TNullLogger logger;
      logger.Open();
      LogDialogue(state, logger, chunk);
    });
    Note(format, kSmskit, "formatting only: the text goes to a stream that discards it");

    const std::string file = "file logger hex " + std::to_string(size) + "-byte chunks";
    Register(file, kSmskit, [chunk](benchmark::State& state) {
      std::string dir = (std::filesystem::temp_directory_path() / "smskit-logger-bench-XXXXXX").string();
      if (mkdtemp(dir.data()) == nullptr) {
        state.SkipWithError("mkdtemp failed");
        return;
      }
      {
        TFileLogger logger;
        logger.SetLogFile(dir + "/bench.log");
        logger.Open();
        LogDialogue(state, logger, chunk);
      }
      std::filesystem::remove_all(dir);
    });
    Note(file, kSmskit, "an open file logger appending to a file in the temporary directory");
  }
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
