#include "tools/smskit/log_options.h"

#include <cstdio>

namespace smskit::tool {

// A file logger that also copies its text to standard error; without a file name it writes to
// standard error only.
class TToolLogger : public TFileLogger {
 public:
  explicit TToolLogger(bool trace) : trace_(trace) {}
  ~TToolLogger() override { CloseOnDestroy(); }

  void DoLog(const std::string& aText) override {
    TFileLogger::DoLog(aText);
    if (trace_ && !aText.empty()) {
      std::fwrite(aText.data(), 1, aText.size(), stderr);
      std::fflush(stderr);
      traced_ = true;
    }
  }

 protected:
  void OpenConn() override {
    if (!GetLogFile().empty()) TFileLogger::OpenConn();
  }
  void CloseConn() override {
    TFileLogger::CloseConn();
    // Log lines start with their break; end the last one so the terminal's next output is clean.
    if (traced_) std::fputs("\r\n", stderr);
    traced_ = false;
  }

 private:
  bool trace_;
  bool traced_ = false;
};

TToolLog::TToolLog() = default;
TToolLog::~TToolLog() = default;

void TToolLog::AddOptions(CLI::App& command) {
  command.add_option("--log", LogFile, "Append the traffic to FILE in the library's log format")
      ->type_name("FILE");
  command.add_flag("--trace", Trace, "Show the traffic on standard error in the same format");
}

TLogger* TToolLog::Logger() {
  if (LogFile.empty() && !Trace) return nullptr;
  if (!logger_) {
    auto logger = std::make_unique<TToolLogger>(Trace);
    logger->SetLogFile(LogFile);
    logger->Open();
    logger_ = std::move(logger);
  }
  return logger_.get();
}

}  // namespace smskit::tool
