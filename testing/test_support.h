// Small pieces that many tests share: a scratch directory that cleans up after itself, and a
// loop that runs the main thread's queued calls until a condition holds.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "smskit/platform/threads.h"

namespace smskit::test {

// A fresh directory under the system's temporary directory, removed with all it holds when the
// object goes. Lock files, logs and ini files of a test go here.
class TScratchDir {
 public:
  explicit TScratchDir(std::string_view prefix = "smskit") {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch directory");
    Dir = pattern;
  }
  ~TScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return Dir; }
  std::string String() const { return Dir.string(); }
  // The path of the file `name` inside the directory, as text.
  std::string File(const std::string& name) const { return (Dir / name).string(); }
  // The path of `name` inside the directory.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return Dir / name; }

 private:
  std::filesystem::path Dir;
};

// The octets as a byte string.
inline std::string Bytes(std::initializer_list<int> octets) {
  std::string s;
  for (int o : octets) s += static_cast<char>(o);
  return s;
}

// All that the file at `path` holds; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Generous: a run under the sanitizers on a loaded machine must not trip it.
inline constexpr std::chrono::milliseconds kPumpDeadline{20000};

// Runs the main thread's queued calls until `done` holds (true) or `deadline` passes (false).
template <class Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds deadline = kPumpDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    CheckSynchronize(10);
  }
  return true;
}

}  // namespace smskit::test
