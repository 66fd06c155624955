// Terminal widget: what Log costs its caller while the display moves lines onto the screen, from
// one and from four threads at once, and what one screen update costs with MaxLines 100 and
// 10,000 when one line arrives (it should cost the lines that changed, not the lines kept).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "bench/side_by_side.h"
#include "smskit/platform/threads.h"
#include "smskit/terminal/terminal.h"

namespace {

using namespace smskit;
using smskit_bench::kSmskit;
using smskit_bench::Note;
using smskit_bench::Register;

// A thread that stands for the application's main thread: it services the queue the display
// thread fills, so the benchmark threads only log.
class TMainLoop {
 public:
  TMainLoop() : thread_([this] { Run(); }) {
    while (!ready_) std::this_thread::yield();
  }
  ~TMainLoop() {
    TThread::Synchronize([this] { stop_ = true; });  // runs on the loop, which then ends
    thread_.join();
    SetMainThreadID();
  }

 private:
  void Run() {
    SetMainThreadID();
    ready_ = true;
    while (!stop_) CheckSynchronize(-1);
  }
  std::atomic<bool> ready_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class TBenchTerminal : public TTerminal {
 public:
  using TTerminal::UpdateScreen;
};

TMainLoop* loop = nullptr;
TTerminal* shared = nullptr;

void RegisterAll() {
  const std::string log = "terminal Log while the display updates";
  benchmark::RegisterBenchmark((log + "/" + kSmskit).c_str(), [](benchmark::State& state) {
    if (state.thread_index() == 0) {
      loop = new TMainLoop;
      shared = new TTerminal;
      shared->SetMaxLines(1000);
    }
    const std::string line = "GSM-02)2B 43 4D 54 49 3A 20 22 53 4D 22 2C 31 0D 0A ";
    for (auto _ : state) shared->Log(line);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
      // The widget goes on the thread that services the queue, as a widget does.
      TTerminal* term = shared;
      TThread::Synchronize([term] { delete term; });
      delete loop;
    }
  })->Threads(1)->Threads(4)->UseRealTime();
  Note(log, kSmskit, "per call of Log; another thread services the main-thread queue meanwhile");

  for (int maxLines : {100, 10000}) {
    const std::string update = "terminal update of one new line, MaxLines " + std::to_string(maxLines);
    Register(update, kSmskit, [maxLines](benchmark::State& state) {
      TBenchTerminal term;
      term.SetMaxLines(maxLines);
      for (int i = 0; i < maxLines; ++i) term.Log("line " + std::to_string(i));
      term.UpdateScreen();
      int n = 0;
      for (auto _ : state) {
        term.Log("new line " + std::to_string(++n));
        term.UpdateScreen();
      }
    });
    Note(update, kSmskit, "a full screen: the top line goes, one comes at the bottom");
  }
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
