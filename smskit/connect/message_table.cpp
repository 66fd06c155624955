/*
 * Finds message texts by number: the shared list of entries is expanded into a constant array,
 * copied once into a sorted vector and searched there by bisection.
 */
#include "smskit/connect/message_table.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace smskit {

namespace {

struct TMessageEntry {
  int number;
  const char* text;
};

#define SMSKIT_MESSAGE(name, number, text) {number, text},
#define SMSKIT_TEXT(number, text) {number, text},
constexpr TMessageEntry kMessages[] = {
#include "smskit/connect/message_files.inc"
    {0, ""},
};
#undef SMSKIT_MESSAGE
#undef SMSKIT_TEXT

// The entries sorted by number once, on first use.
const std::vector<TMessageEntry>& Sorted() {
  static const std::vector<TMessageEntry> sorted = [] {
    // Leaves out the closing {0, ""} entry, which keeps the array from being empty when the list
    // is.
    std::vector<TMessageEntry> v(std::begin(kMessages), std::end(kMessages) - 1);
    // Stable, so if a number occurs twice the entry listed first is found.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    return v;
  }();
  return sorted;
}

}  // namespace

const char* FindMessageText(int number) {
  const auto& v = Sorted();
  auto it = std::lower_bound(v.begin(), v.end(), number, [](const TMessageEntry& e, int n) { return e.number < n; });
  // lower_bound may stop at the next higher number, hence the equality check.
  return it != v.end() && it->number == number ? it->text : nullptr;
}

const char* MessageText(int number) {
  const char* t = FindMessageText(number);
  return t ? t : "";
}

}  // namespace smskit
