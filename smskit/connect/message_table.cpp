#include "smskit/connect/message_table.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "smskit/platform/exceptions.h"

namespace smskit {

namespace {

struct TOwnedRange {
  std::string Module;
  TMessageRange Range;
};

struct TTable {
  std::shared_mutex Lock;
  std::vector<TOwnedRange> Ranges;
  std::vector<TMessageEntry> Entries;  // sorted by number
};

bool ByNumber(const TMessageEntry& a, const TMessageEntry& b) { return a.Number < b.Number; }

// Built on first use, so that registrations from static initialisers of any order find it.
TTable& Table() {
  static TTable table;
  return table;
}

[[noreturn]] void Refuse(const char* module, const std::string& why) {
  throw Exception(std::string("Messages of ") + module + ": " + why);
}

}  // namespace

void RegisterMessages(const char* module, std::initializer_list<TMessageRange> ranges,
                      std::initializer_list<TMessageEntry> entries) {
  std::vector<TMessageEntry> added(entries);
  std::sort(added.begin(), added.end(), ByNumber);
  for (const TMessageRange& r : ranges)
    if (r.First > r.Last) Refuse(module, "range " + std::to_string(r.First) + "-" + std::to_string(r.Last) + " is empty");
  for (std::size_t i = 0; i < added.size(); ++i) {
    const int n = added[i].Number;
    if (i > 0 && added[i - 1].Number == n) Refuse(module, "number " + std::to_string(n) + " is used twice");
    if (std::none_of(ranges.begin(), ranges.end(), [n](const TMessageRange& r) { return r.First <= n && n <= r.Last; }))
      Refuse(module, "number " + std::to_string(n) + " is outside the module's ranges");
  }

  TTable& table = Table();
  std::unique_lock lock(table.Lock);
  for (const TMessageRange& r : ranges) {
    for (const TOwnedRange& o : table.Ranges) {
      if (r.First <= o.Range.Last && o.Range.First <= r.Last)
        Refuse(module, "range " + std::to_string(r.First) + "-" + std::to_string(r.Last) + " overlaps " +
                           std::to_string(o.Range.First) + "-" + std::to_string(o.Range.Last) + " of " + o.Module);
    }
  }
  for (const TMessageRange& r : ranges) table.Ranges.push_back({module, r});
  // Ranges do not overlap, so the new entries repeat no number already there.
  const auto middle = static_cast<std::ptrdiff_t>(table.Entries.size());
  table.Entries.insert(table.Entries.end(), added.begin(), added.end());
  std::inplace_merge(table.Entries.begin(), table.Entries.begin() + middle, table.Entries.end(), ByNumber);
}

const char* FindMessageText(int number) {
  TTable& table = Table();
  std::shared_lock lock(table.Lock);
  const auto& v = table.Entries;
  auto it = std::lower_bound(v.begin(), v.end(), TMessageEntry{number, nullptr}, ByNumber);
  return it != v.end() && it->Number == number ? it->Text : nullptr;
}

const char* MessageText(int number) {
  const char* t = FindMessageText(number);
  return t ? t : "";
}

}  // namespace smskit
