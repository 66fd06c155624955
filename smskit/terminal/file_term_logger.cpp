/*
 * Shows each formatted chunk in the linked terminal, if there is one, and then always hands it to
 * the file logger; linking takes the same lock that logging holds.
 */
#include "smskit/terminal/file_term_logger.h"

namespace smskit {

namespace {
[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TFileTermLogger>()}), true);
}  // namespace

TFileTermLogger::TFileTermLogger(TComponent* AOwner) : TFileLogger(AOwner) {}

void TFileTermLogger::SetTerminal(TTerminal* value) {
  TLockGuard hold(GetLock());
  FTerminal = value;
}

// Runs under the logger's lock (TLogger::Log).
void TFileTermLogger::DoLog(const std::string& aText) {
  if (FTerminal != nullptr) {
    if (FTermChar || GetLogFlags().Contains(lfAutoCR))
      FTerminal->LogTerm(aText);
    else
      FTerminal->Log(aText);
  }
  // Outside the terminal branch, so the file is written with or without a widget.
  TFileLogger::DoLog(aText);
}

}  // namespace smskit
