// A text widget that shows traffic live, like a simple terminal screen.
//
// Any thread hands it whole lines (Log) or raw characters (LogTerm); a display thread of the
// widget moves them onto the lines on the main thread, keeping at most MaxLines lines. Raw
// characters are applied with a cursor column: carriage return goes back to column 0, line feed
// starts a new line indented to the column, backspace moves one column left, anything else
// overwrites. The user can move, select and copy, but not edit.
//
// The widget is destroyed on the main thread, like any visual control; an update that was
// already woken when it goes is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "smskit/platform/memo.h"
#include "smskit/platform/string_list.h"

namespace smskit {

class TTerminal;

// What one screen update did to the lines, for views that mirror the widget: `Removed` lines left
// at the top, then every line from `FirstChanged` on (counted after the removal) is new or changed.
struct TTerminalChange {
  int Removed = 0;
  int FirstChanged = 0;
};
using TTerminalChangeEvent = std::function<void(TTerminal* Sender, const TTerminalChange& change)>;

class TTerminal : public TCustomMemo {
 public:
  explicit TTerminal(TComponent* owner = nullptr);
  ~TTerminal() override;

  int GetMaxLines() const { return maxLines_; }
  void SetMaxLines(int value);

  // Thread-safe; never waits for the display.
  void Log(const std::string& s);
  void LogErr(const std::string& a, const std::string& b);
  void LogTerm(const std::string& s);

  // Deletes lines from the top of `lines` until it holds no more than MaxLines.
  void CheckLines(TStrings& lines) const;

  // Whether lines or characters wait for the next screen update.
  bool HasPending() const;

  // Raised on the main thread after a screen update changed the lines.
  TTerminalChangeEvent OnTerminalChange;

 protected:
  // Applies one raw character to `list` at the cursor column. Descendants may override it for
  // other terminal behaviour; an update hands it the last line of the screen and the lines the
  // characters add (the lines above cannot change).
  virtual void LogTermChar(char c, TStrings& list);

  // The screen update: moves what is pending onto the lines (main thread).
  void UpdateScreen();

  int GetCursorColumn() const { return cursorColumn_; }

  // Read-only while the control handles user input, so that nothing is edited.
  void KeyDown(unsigned short& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  struct TShared;
  class TDisplayThread;
  friend class TDisplayThread;

  // Runs the control's own handling of user input with the widget read-only.
  template <class Fn>
  void ReadOnlyWhile(Fn&& handle);

  int maxLines_ = 100;
  int cursorColumn_ = 0;
  bool newLine_ = false;  // lines were just added: characters start on a new line
  // Pending lines and characters, shared with the display thread, which may outlive the widget.
  std::shared_ptr<TShared> shared_;
};

}  // namespace smskit
