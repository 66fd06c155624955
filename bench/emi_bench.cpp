// The EMI/UCP client's datagram work, and submits over loopback TCP against the simulated centre:
//  - building the operation 51 datagram of a 160-character text (fields, hexadecimal Msg,
//    framing and checksum); goal: under 1 us;
//  - parsing a received operation 52 (checks, split, item with the text decoded); goal: under 1 us;
//  - submits a second with the request pause at 0: one at a time (smSubmit), and windowed
//    (SubmitAsync) with windows of 10 and 99; goal: windowed at least 20,000 a second;
//  - CPU used by an idle logged-in client over 5 seconds (every thread of the process: client,
//    transport and the simulated centre); goal: below 0.1 % of one core.
// There is no peer library to run side by side.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/side_by_side.h"
#include "sim/smsc/smsc_sim.h"
#include "smskit/connect/helpers.h"
#include "smskit/emi/emi_client.h"
#include "smskit/netconnect/tcp_client.h"

namespace {

using namespace smskit;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using Clock = std::chrono::steady_clock;

const std::string kText160(160, 'x');

void Build51(benchmark::State& state) {
  TEMISubmitMessage m;
  m.Destination = "00441234567890";
  m.Msg = kText160;
  m.NotificationType = 1;
  for (auto _ : state) {
    std::string datagram = EMIDatagram(0, false, kOTSubmit, ArrayToData(SubmitFields(m, m.Destination, "0612345", 0)));
    benchmark::DoNotOptimize(datagram);
  }
}

void Parse52(benchmark::State& state) {
  std::vector<std::string> f(efSubmitFieldCount);
  f[efAdC] = "0612345";
  f[efOAdC] = "00441234567890";
  f[efSCTS] = "020127005218";
  f[efMT] = "3";
  f[efMsg] = Bin2Hex(kText160);
  const std::string datagram = EMIDatagram(7, false, kOTDeliver, ArrayToData(f));
  const std::string frame = datagram.substr(1, datagram.size() - 2);
  for (auto _ : state) {
    std::string text;
    if (CheckEMIFrame(frame, text) != efcOK) state.SkipWithError("frame refused");
    const TEMICommand c = SplitRxCommand(text);
    auto item = GetDeliverySMItem(c.Data);
    benchmark::DoNotOptimize(item);
  }
}

// A logged-in client on loopback TCP against the simulated centre, with no pause after requests.
struct TSession {
  TSession() {
    TSMSCConfig config;
    config.User = "0612345";
    config.Password = "bench";
    centre = std::make_unique<TSMSCSimulator>(config);
    centre->ListenTCP();
    tcp.SetHost(centre->GetHost());
    tcp.SetPort(centre->GetPort());
    client.SetComDevice(&tcp);
    client.GetParams().SetValue("USER", config.User);
    client.GetParams().SetValue("PASSWORD", config.Password);
    client.SetRequestPause(0);
    client.Open();
  }
  ~TSession() {
    client.Close();
    client.SetComDevice(nullptr);
  }
  std::unique_ptr<TSMSCSimulator> centre;
  TTCPClient tcp;
  TEMIClient client;
};

TEMISubmitMessage Message() {
  TEMISubmitMessage m;
  m.Destination = "+441234567890";
  m.Msg = "A message of an ordinary length, sent in volume.";
  return m;
}

void SubmitOneAtATime(benchmark::State& state) {
  TSession s;
  const TEMISubmitMessage m = Message();
  for (auto _ : state) benchmark::DoNotOptimize(s.client.smSubmitMessage(m));
  state.counters["submits_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void SubmitWindowed(benchmark::State& state) {
  TSession s;
  s.client.SetSubmitWindow(static_cast<int>(state.range(0)));
  constexpr int kBatch = 2000;
  int done = 0, failed = 0;
  s.client.OnSubmitResult = [&](TObject*, const TEMISubmitResult& r) {
    ++done;
    failed += !r.Accepted;
  };
  const TEMISubmitMessage m = Message();
  for (auto _ : state) {
    done = 0;
    for (int i = 0; i < kBatch; ++i) s.client.SubmitAsync(m);
    while (done < kBatch) CheckSynchronize(1000);
  }
  if (failed) state.SkipWithError("a submit was not accepted");
  state.counters["submits_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void IdleClient(benchmark::State& state) {
  for (auto _ : state) {
    TSession s;
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));  // the client idles; this thread uses nothing
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    state.SetIterationTime(wall);
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
    state.counters["cpu_ms"] = cpu * 1000.0;
  }
}

template <class Fn>
benchmark::internal::Benchmark* Add(const std::string& workload, Fn fn) {
  return benchmark::RegisterBenchmark((workload + "/" + kSmskit).c_str(), fn);
}

void RegisterAll() {
  const std::string build = "UCP build 51 datagram, 160 characters";
  Add(build, Build51)->Unit(benchmark::kNanosecond);
  Note(build, kSmskit, "goal: under 1 us; no peer library builds UCP datagrams");
  const std::string parse = "UCP parse 52 datagram into its item";
  Add(parse, Parse52)->Unit(benchmark::kNanosecond);
  Note(parse, kSmskit, "goal: under 1 us; checks, split and item with the text decoded");

  const std::string one = "UCP submits over loopback, one at a time";
  Add(one, SubmitOneAtATime)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->UseRealTime();
  Note(one, kSmskit, "request pause 0; against the simulated centre");
  for (int window : {10, 99}) {
    const std::string w = "UCP submits over loopback, window " + std::to_string(window);
    Add(w, SubmitWindowed)->Arg(window)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
    Note(w, kSmskit, "goal: submits_per_s at least 20000; batches of 2000 SubmitAsync");
  }
  const std::string idle = "UCP idle logged-in client 5 s";
  Add(idle, IdleClient)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
  Note(idle, kSmskit, "goal: cpu_percent_of_one_core below 0.1 (client, transport and centre block)");
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
