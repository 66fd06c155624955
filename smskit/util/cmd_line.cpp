/*
 * Holds one parameter list for the whole process, filled by a setter or on first use from the
 * system, and searches it for switches. Searches work on a copy of the list and leave their
 * position in WhereCmd, from which GetCmdString then takes the value. The lock covers the list but
 * not WhereCmd, so a walk with cmdContinue must not be mixed with other searches.
 */
#include "smskit/util/cmd_line.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>

#include "smskit/util/aux_str.h"

namespace smskit::CmdLine {

std::int32_t WhereCmd = 0;

namespace {

std::mutex gParamsLock;
// No value means "not read yet"; an empty vector is a list that was set and does not cause a read.
std::optional<std::vector<std::string>> gParams;

std::vector<std::string> ReadProcCmdLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> params;
  std::size_t start = 0;
  // Each argument ends with a zero byte. Empty arguments are kept so that later indexes stay
  // right: "prog\0\0x\0" gives "prog", "" and "x".
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    params.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return params;
}

// A copy, so that a search never holds the lock while it works.
std::vector<std::string> Params() {
  std::lock_guard<std::mutex> lock(gParamsLock);
  if (!gParams) gParams = ReadProcCmdLine();
  return *gParams;
}

bool Matches(const std::string& p, const std::string& name, bool caseSensitive) {
  // A parameter without a switch character, or an empty one, matches only the empty name.
  if (p.empty() || (p[0] != '-' && p[0] != '/')) return name.empty();
  if (name.empty() || p.size() < 1 + name.size()) return false;
  std::string head = p.substr(1, name.size());
  // Without caseSensitive the name must already be in upper case, which Search sees to.
  return (caseSensitive ? head : AuxStr::UpString(head)) == name;
}

}  // namespace

void SetCmdLineParams(int argc, const char* const* argv) {
  std::vector<std::string> params;
  // Stops at a null pointer even if argc is larger.
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) params.emplace_back(argv[i]);
  SetCmdLineParams(std::move(params));
}

void SetCmdLineParams(std::vector<std::string> params) {
  std::lock_guard<std::mutex> lock(gParamsLock);
  gParams = std::move(params);
}

void UseProcessCmdLine() {
  std::lock_guard<std::mutex> lock(gParamsLock);
  gParams.reset();
}

int ParamCount() {
  auto params = Params();
  // An empty list lacks even the program, so the count is 0 and not -1.
  return params.empty() ? 0 : static_cast<int>(params.size()) - 1;
}

std::string ParamStr(int index) {
  auto params = Params();
  return index >= 0 && static_cast<std::size_t>(index) < params.size() ? params[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

namespace {

bool Search(const std::vector<std::string>& params, const std::string& aName, std::uint16_t Flags) {
  const bool caseSensitive = (Flags & cmdCaseSensitive) != 0;
  // Continuing from 0 would search the program itself, which is never a parameter.
  if ((Flags & cmdContinue) == 0 || WhereCmd < 1) WhereCmd = 1;
  const std::string name = caseSensitive ? aName : AuxStr::UpString(aName);
  const auto count = static_cast<std::int32_t>(params.empty() ? 0 : params.size() - 1);
  // WhereCmd is itself the loop variable, so the position is left for the caller on a match and on
  // failure alike.
  for (; WhereCmd <= count; ++WhereCmd)
    if (Matches(params[static_cast<std::size_t>(WhereCmd)], name, caseSensitive)) return true;
  return false;
}

}  // namespace

bool IsThereCmd(const std::string& aName, std::uint16_t Flags) { return Search(Params(), aName, Flags); }

bool GetCmdString(const std::string& aName, std::uint16_t Flags, std::string& aValue) {
  // One copy serves both the search and the reading of the value, so the index fits even if the
  // list is replaced in between.
  const auto params = Params();
  if (!Search(params, aName, Flags)) return false;
  std::string p = params[static_cast<std::size_t>(WhereCmd)];
  // Removes the switch character and the name only: "-port=5" searched as PORT leaves "=5", with
  // the equals sign.
  if (!aName.empty()) p.erase(0, 1 + aName.size());
  if ((Flags & cmdAsIs) == 0) {
    if (Flags & cmdUpperValue)
      p = AuxStr::UpString(p);
    else if (Flags & cmdLowerValue)
      p = AuxStr::LoString(p);
  }
  aValue = p;
  return true;
}

}  // namespace smskit::CmdLine
