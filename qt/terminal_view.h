// A Qt view of a terminal widget: a read-only QPlainTextEdit that shows the TTerminal's lines as
// its screen updates change them, with the caret and selection where the model puts them.
//
// The view services the main thread's queue of the library through a QSocketNotifier on
// MainThreadWakeFd(), so the display thread's updates (and every other Synchronize) run in Qt's
// event loop without a timer. Create the view and the model on the GUI thread, which must be the
// library's main thread.
#pragma once

#include <QPlainTextEdit>

#include "smskit/terminal/terminal.h"

class QSocketNotifier;

namespace smskit::qt {

class TTerminalView : public QPlainTextEdit {
 public:
  // `terminal` is not owned and must outlive the view (or be cleared first with SetTerminal).
  explicit TTerminalView(TTerminal* terminal, QWidget* parent = nullptr);
  ~TTerminalView() override;

  TTerminal* GetTerminal() const { return terminal_; }
  void SetTerminal(TTerminal* terminal);

  // Lets the library's calls for the main thread run in this application's event loop; the
  // view calls it itself. Safe to call more than once.
  static void ServiceMainThreadQueue();

 private:
  void Follow(const TTerminalChange& change);
  void ShowAll();
  void PlaceCursor();

  TTerminal* terminal_ = nullptr;
  int shownLines_ = 0;  // the model's lines that the document holds
};

}  // namespace smskit::qt
