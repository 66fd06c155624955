// A logger for tests that keeps every chunk it is given, as "<channel>:<text>" or, when asked,
// "<log name>/<channel>: <text>" (the logger's lock serialises the calls; Get may run on any thread).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "smskit/connect/logger.h"

namespace smskit::test {

class TChunkLogger : public TLogger {
 public:
  explicit TChunkLogger(bool withLogName = false) : WithLogName(withLogName) {}

  std::string PreformatText(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText) override {
    std::lock_guard<std::mutex> hold(Lock);
    Chunks.push_back(WithLogName ? aLogName + "/" + std::to_string(aChannel) + ": " + aText
                                 : std::to_string(aChannel) + ":" + aText);
    return aText;
  }
  void DoLog(const std::string&) override {}
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> hold(Lock);
    return Chunks;
  }
  // Every chunk, one a line.
  std::string All() {
    std::string all;
    for (const std::string& c : Get()) all += c + "\n";
    return all;
  }

 protected:
  void OpenConn() override {}
  void CloseConn() override {}

 private:
  const bool WithLogName;
  std::mutex Lock;
  std::vector<std::string> Chunks;
};

}  // namespace smskit::test
