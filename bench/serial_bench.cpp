// The serial port's event thread on a pseudo-terminal:
//  - CPU used by an open port with nothing to do over 10 seconds (getrusage of the whole process,
//    every thread included), as a percentage of one core; the goal is below 0.1 %;
//  - latency from a byte written on the far (master) side to OnRxChar, delivered on the event
//    thread (DontSynchronize) and through the main thread's call queue; median and 99th
//    percentile in microseconds (goal: median below 100 us on the event thread).
#include <benchmark/benchmark.h>

#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/side_by_side.h"
#include "smskit/commconnect/comm.h"

namespace {

using namespace smskit;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using Clock = std::chrono::steady_clock;

constexpr auto kIdleWindow = std::chrono::seconds(10);
constexpr int kLatencySamples = 2000;

// A pseudo-terminal whose slave a TComm opens by name, with its lock file in a scratch directory.
struct TLine {
  TLine() {
    char name[128];
    openpty(&master, &slave, name, nullptr, nullptr);
    device = name;
    lockDir = (std::filesystem::temp_directory_path() / "smskit-serial-bench-XXXXXX").string();
    if (mkdtemp(lockDir.data()) == nullptr) lockDir = "/tmp";
    port.SetDeviceName(device);
    port.SetLockDirectory(lockDir);
  }
  ~TLine() {
    port.Close();
    close(master);
    close(slave);
    std::filesystem::remove_all(lockDir);
  }
  int master = -1, slave = -1;
  std::string device, lockDir;
  TComm port;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void IdlePort(benchmark::State& state) {
  for (auto _ : state) {
    TLine line;
    line.port.OnRxChar = [&](TObject*, int n) { line.port.Retrieve(n); };
    line.port.Open();
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(kIdleWindow);  // the port idles; this thread uses nothing
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
  }
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void Latency(benchmark::State& state, bool onEventThread) {
  TLine line;
  std::atomic<int> seen{0};
  std::atomic<Clock::rep> arrived{0};
  line.port.OnRxChar = [&](TObject*, int n) {
    arrived = Clock::now().time_since_epoch().count();
    line.port.Retrieve(n);
    seen.fetch_add(1, std::memory_order_release);
  };
  line.port.SetDontSynchronize(onEventThread);
  line.port.Open();
  std::vector<double> samples;
  samples.reserve(kLatencySamples);
  int expected = 0;
  for (auto _ : state) {
    ++expected;
    const auto sent = Clock::now();
    if (write(line.master, "x", 1) != 1) {
      state.SkipWithError("write failed");
      break;
    }
    if (onEventThread) {
      while (seen.load(std::memory_order_acquire) < expected) {
        // Spinning here is the benchmark's own measuring loop, not the library's.
      }
    } else {
      while (seen.load(std::memory_order_acquire) < expected) CheckSynchronize(1000);
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::duration(arrived.load()) -
                                                                sent.time_since_epoch())
                          .count();
    samples.push_back(us);
    state.SetIterationTime(us / 1e6);
  }
  if (!samples.empty()) {
    state.counters["median_us"] = Percentile(samples, 0.5);
    state.counters["p99_us"] = Percentile(samples, 0.99);
  }
}

template <class Fn>
benchmark::internal::Benchmark* Add(const std::string& workload, Fn fn) {
  return benchmark::RegisterBenchmark((workload + "/" + kSmskit).c_str(), fn);
}

void RegisterAll() {
  const std::string idle = "serial idle open port 10 s";
  Add(idle, IdlePort)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
  Note(idle, kSmskit, "goal: cpu_percent_of_one_core below 0.1 (the event thread blocks in poll)");

  const std::string evt = "serial byte to OnRxChar on the event thread";
  Add(evt, [](benchmark::State& s) { Latency(s, true); })
      ->UseManualTime()->Iterations(kLatencySamples)->Unit(benchmark::kMicrosecond);
  Note(evt, kSmskit, "goal: median_us below 100; DontSynchronize set");

  const std::string sync = "serial byte to OnRxChar through the main thread";
  Add(sync, [](benchmark::State& s) { Latency(s, false); })
      ->UseManualTime()->Iterations(kLatencySamples)->Unit(benchmark::kMicrosecond);
  Note(sync, kSmskit, "the main thread waits in CheckSynchronize");
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
