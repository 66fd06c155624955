// A file logger that also shows every formatted chunk in a terminal widget.
#pragma once

#include "smskit/connect/logger.h"
#include "smskit/terminal/terminal.h"

namespace smskit {

class TFileTermLogger : public TFileLogger {
 public:
  explicit TFileTermLogger(TComponent* AOwner = nullptr);

  // Not owned; the application clears it before the widget goes. Changing it waits for a chunk
  // being written, so no chunk reaches a widget after it was unlinked.
  TTerminal* GetTerminal() const { return FTerminal; }
  void SetTerminal(TTerminal* value);
  // Shows chunks as raw characters (as lfAutoCR in LogFlags does) rather than as lines.
  bool GetTermChar() const { return FTermChar; }
  void SetTermChar(bool value) { FTermChar = value; }

  void DoLog(const std::string& aText) override;

 private:
  TTerminal* FTerminal = nullptr;
  bool FTermChar = false;
};

}  // namespace smskit
