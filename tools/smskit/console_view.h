// The traffic of a command, shown live in the console through a terminal widget (--terminal).
//
// On a terminal the last lines of the widget are redrawn in place below the command's own output,
// which keeps appearing above them; into a pipe or a file every finished line is written once,
// as a plain line.
#pragma once

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>

#include "smskit/terminal/terminal.h"

namespace smskit::tool {

class TConsoleView : public TTerminal {
 public:
  // `out` is where the view and the command write (standard output); `interactive` whether it is
  // a terminal that understands cursor movement.
  TConsoleView(std::ostream& out, bool interactive);
  ~TConsoleView() override;

  // Shows what is still pending and, into a pipe, the last line too.
  void Flush();

  // How many lines are redrawn in place.
  static constexpr int kShownLines = 12;

 private:
  class TPassThrough;
  void Show(const TTerminalChange& change);
  void Erase();
  void Draw();
  int Width() const;
  std::string Printable(const std::string& line, int width = 0) const;

  std::ostream& out_;
  std::streambuf* target_;  // the stream's own buffer, written to directly
  std::unique_ptr<TPassThrough> passThrough_;
  bool interactive_;
  int drawn_ = 0;    // lines of the view on the screen now
  int printed_ = 0;  // lines already written as plain lines
  bool flushed_ = false;
  bool commandMidLine_ = false;  // the command's last output did not end its line
};

}  // namespace smskit::tool
