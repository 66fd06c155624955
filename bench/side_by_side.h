// Conventions shared by the benchmark programs, which bench/run reads back from their JSON output:
//
//  - a benchmark is named "<workload>/<side>", where side is "smskit" or the name of a peer library
//    that runs the same workload (a name without "/" counts as smskit alone);
//  - Goal() records how many times faster than the fastest peer smskit should be on a workload;
//  - NotAvailable() records why a side has no figure for a workload (library not installed, or no
//    public routine that does the same work);
//  - Note() records a remark on how a side does a workload;
//  - CrossCheck() records whether a peer and smskit agree on a result (and prints it at once).
//
// All of these land in the "context" section of the JSON output, so they must be called before
// benchmark::RunSpecifiedBenchmarks().
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>

namespace smskit_bench {

inline constexpr const char* kSmskit = "smskit";

template <typename Fn>
void Register(const std::string& workload, const std::string& side, Fn&& fn) {
  benchmark::RegisterBenchmark((workload + "/" + side).c_str(), std::forward<Fn>(fn));
}

// The main of a benchmark program: registers its benchmarks (and their goals, notes and
// cross-checks), runs the ones the command line selects.
inline int RunMain(int argc, char** argv, void (*registerAll)()) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

inline void Goal(const std::string& workload, double factor) {
  benchmark::AddCustomContext("goal:" + workload, std::to_string(factor));
}

inline void NotAvailable(const std::string& workload, const std::string& side, const std::string& why) {
  benchmark::AddCustomContext("n/a:" + workload + "/" + side, why);
}

// A remark on how a side does the workload, printed under the table.
inline void Note(const std::string& workload, const std::string& side, const std::string& text) {
  benchmark::AddCustomContext("note:" + workload + "/" + side, text);
}

inline void PeerMissing(const std::string& side) {
  benchmark::AddCustomContext("missing:" + side, "not installed when the benchmarks were built");
}

// Returns `ok` so callers can chain further checks on it.
inline bool CrossCheck(const std::string& name, bool ok, const std::string& detail = {}) {
  std::string value = ok ? "OK" : "FAIL" + (detail.empty() ? std::string() : ": " + detail);
  benchmark::AddCustomContext("check:" + name, value);
  std::fprintf(stderr, "cross-check %-48s %s\n", name.c_str(), value.c_str());
  return ok;
}

}  // namespace smskit_bench
