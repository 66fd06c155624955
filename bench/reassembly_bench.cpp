// Long messages: the cost of one fragment in the reassembly stack as the number of pending
// messages grows, and cutting a long text into ready SMS-SUBMITs beside libgammu's multipart
// encoder.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/peers/peers.h"
#include "bench/side_by_side.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/protocol_stack.h"
#include "smskit/xsms/text_submits.h"

namespace {

using namespace smskit;
using smskit_bench::kSmskit;

// One part of a two-part concatenated message (8-bit reference) from `sender`.
TSMSDeliver Part(const std::string& sender, int number) {
  TSMSDeliver d;
  d.OA = sender;
  d.DCS = 0x00;
  d.SetPDUTypeBit(kBitUDHI, true);
  // The explicit length 5 keeps the zero octet, where a plain C string would end. The header is
  // its length 5, element 0 of length 3, reference 0x2A, a total of 2, then the part number. It
  // fills 7 septets, which leaves 153 of 160 for text: all 'b' in part 1, all 'c' in part 2.
  d.UD = std::string("\x05\x00\x03\x2A\x02", 5) + static_cast<char>(number) + std::string(153, 'a' + number);
  return d;
}

// Adding 1000000000 keeps ten digits after the prefix: Sender(2, 5) is "+21000000005". Since every
// message has reference 0x2A, the sender is what tells them apart, and prefixes 1 (waiting) and 2
// (measured) never collide.
std::string Sender(int prefix, int i) { return "+" + std::to_string(prefix) + std::to_string(1000000000 + i); }

// The stack with `pending` messages that wait for their second part, built once per size.
TSMSProtocolStack& PendingStack(int pending) {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so the filled stacks outlive a single call.
  static std::map<int, std::unique_ptr<TSMSProtocolStack>> stacks;
  std::unique_ptr<TSMSProtocolStack>& stack = stacks[pending];
  if (!stack) {
    stack = std::make_unique<TSMSProtocolStack>();
    for (int i = 0; i < pending; ++i) {
      TSMSProtocol* p = nullptr;
      stack->ProcessSMS(Part(Sender(1, i), 1), p);
    }
  }
  return *stack;
}

// One iteration is one fragment: new two-part messages arrive, complete and are taken out while
// `pending` others wait. The cost should not depend on how many wait.
void ProcessFragment(benchmark::State& state, int pending) {
  TSMSProtocolStack& stack = PendingStack(pending);
  constexpr int kPool = 4096;
  std::vector<TSMSDeliver> parts;
  for (int i = 0; i < kPool; ++i) {
    // Built before the timed loop. Part 1 of sender i sits at the even index 2i and part 2 at 2i +
    // 1, so an odd index means that the message completes.
    parts.push_back(Part(Sender(2, i), 1));
    parts.push_back(Part(Sender(2, i), 2));
  }
  std::size_t next = 0;
  for (auto _ : state) {
    TSMSProtocol* p = nullptr;
    stack.ProcessSMS(parts[next], p);
    if (next % 2 == 1) {
      if (!p || p->GetStatus() != smspsOK) {
        state.SkipWithError("message not completed");
        break;
      }
      // Taking the message out keeps the count at `pending` and frees its sender for reuse once
      // the pool wraps. The removal and the destruction of `done` are both part of the measured
      // cost.
      std::unique_ptr<TSMSProtocol> done = stack.RemoveSMSProtocol(p);
      benchmark::DoNotOptimize(done->GetData().size());
    }
    // The pool holds 8192 parts, an even number, so going from 8191 to 0 keeps first and second
    // parts alternating.
    next = (next + 1) % parts.size();
  }
  // Leave no half message behind for the next run.
  if (next % 2 == 1) {
    // An odd `next` means the last fragment fed was a first part. The stack is shared with later
    // runs, so its partner completes it here, outside the timing.
    TSMSProtocol* p = nullptr;
    stack.ProcessSMS(parts[next], p);
    stack.RemoveSMSProtocol(p);
  }
  state.SetItemsProcessed(state.iterations());
  if (stack.GetCount() != pending) state.SkipWithError("pending messages changed");
}

constexpr const char* kNumber = "+4917012345";

std::string Text1000() {
  std::string s;
  const std::string words = "The quick brown fox jumps over the lazy dog. ";
  while (s.size() < 1000) s += words;
  // The sentence has 45 characters, so 23 copies give 1035, cut here to 1000.
  s.resize(1000);
  return s;
}

void SplitOurs(benchmark::State& state) {
  const std::string iso = Text1000();
  // Widening char by char is correct only because the text is plain ASCII.
  const std::u16string text(iso.begin(), iso.end());
  std::size_t parts = 0;
  for (auto _ : state) {
    const auto submits = CreateTextSubmits(kNumber, text, 0x2A);
    std::string hex;
    for (const auto& s : submits) hex += s->GetPDU() + "\n";
    benchmark::DoNotOptimize(hex.data());
    parts = submits.size();
  }
  state.counters["parts"] = static_cast<double>(parts);
  state.SetItemsProcessed(state.iterations());
}

#ifdef SMSKIT_PEER_GAMMU
void SplitGammu(benchmark::State& state) {
  const std::string text = Text1000();
  std::vector<char> hex(64 * 1024);
  int parts = 0;
  for (auto _ : state) {
    parts = bench_gammu_split_text(kNumber, text.c_str(), hex.data(), hex.size());
    benchmark::DoNotOptimize(hex.data());
  }
  // A negative count signals refusal; testing it after the loop keeps the check out of the timing.
  if (parts < 0) state.SkipWithError("libgammu refused the text");
  state.counters["parts"] = parts;
  state.SetItemsProcessed(state.iterations());
}
#endif

void RegisterAll() {
  for (int pending : {100, 10000, 1000000}) {
    const std::string workload = "process_fragment_" + std::to_string(pending) + "_pending";
    // `pending` is captured by value because the lambda runs after this loop has ended.
    smskit_bench::Register(workload, kSmskit, [pending](benchmark::State& st) { ProcessFragment(st, pending); });
    smskit_bench::Note(workload, kSmskit,
                       "one fragment of a two-part message that completes and is removed while the "
                       "others wait; goal: within 2x from 100 to 1000000 pending");
  }

  const char* kSplit = "split_1000_chars";
  smskit_bench::Register(kSplit, kSmskit, SplitOurs);
  smskit_bench::Goal(kSplit, 1.0);
  smskit_bench::Note(kSplit, kSmskit, "CreateTextSubmits, then the PDU hex of each submit");
#ifdef SMSKIT_PEER_GAMMU
  smskit_bench::Register(kSplit, "libgammu", SplitGammu);
  smskit_bench::Note(kSplit, "libgammu",
                     "GSM_EncodeMultiPartSMS (concatenated text, 8-bit reference), then each part's "
                     "phone frame as hex (the library has no public TPDU encoder)");
  {
    const std::string text = Text1000();
    std::vector<char> hex(64 * 1024);
    // Compares the part counts once, at registration, so that the timings are known to cover the
    // same number of messages.
    const int theirs = bench_gammu_split_text(kNumber, text.c_str(), hex.data(), hex.size());
    const auto ours = CreateTextSubmits(kNumber, std::u16string(text.begin(), text.end()), 0x2A);
    smskit_bench::CrossCheck("split_1000_chars parts (libgammu)", theirs == static_cast<int>(ours.size()),
                             std::to_string(theirs) + " vs " + std::to_string(ours.size()));
  }
#else
  smskit_bench::PeerMissing("libgammu");
#endif
}

}  // namespace

int main(int argc, char** argv) { return smskit_bench::RunMain(argc, argv, RegisterAll); }
