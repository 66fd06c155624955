#include "tools/smskit/log_options.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "smskit/terminal/file_term_logger.h"
#include "tools/smskit/console_view.h"

namespace smskit::tool {

// A file logger that also copies its text to standard error and shows it in the console view;
// without a file name it writes to those only.
class TToolLogger : public TFileTermLogger {
 public:
  explicit TToolLogger(bool trace) : trace_(trace) {}
  ~TToolLogger() override {
    SetTerminal(nullptr);
    CloseOnDestroy();
  }

  void DoLog(const std::string& aText) override {
    TFileTermLogger::DoLog(aText);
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
TToolLog::~TToolLog() {
  logger_.reset();
  view_.reset();
}

void TToolLog::AddOptions(CLI::App& command) {
  command.add_option("--log", LogFile, "Append the traffic to FILE in the library's log format")
      ->type_name("FILE");
  command.add_flag("--trace", Trace, "Show the traffic on standard error in the same format");
  command.add_flag("--terminal", Terminal,
                   "Show the traffic live on standard output: the last lines redrawn in place on a terminal, "
                   "plain lines into a pipe or file");
}

TLogger* TToolLog::Logger() {
  if (LogFile.empty() && !Trace && !Terminal) return nullptr;
  if (!logger_) {
    auto logger = std::make_unique<TToolLogger>(Trace);
    logger->SetLogFile(LogFile);
    if (Terminal) {
      view_ = std::make_unique<TConsoleView>(std::cout, ::isatty(STDOUT_FILENO) == 1);
      logger->SetTerminal(view_.get());
      logger->SetTermChar(true);  // the log's own line breaks make the lines
    }
    logger->Open();
    logger_ = std::move(logger);
  }
  return logger_.get();
}

}  // namespace smskit::tool
