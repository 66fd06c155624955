/*
 * Keeps a read-only text document equal to the lines of a terminal model. SetTerminal installs a
 * handler on the model and shows everything once; after that each change reaches Follow, which
 * edits only the affected blocks, or falls back to ShowAll when the change does not fit what is
 * shown. Both end by recording shownLines_ and placing the cursor, and the next Follow relies on
 * that count matching the document.
 */
#include "qt/terminal_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QSocketNotifier>
#include <QTextBlock>
#include <QTextCursor>

#include "smskit/platform/threads.h"

namespace smskit::qt {

void TTerminalView::ServiceMainThreadQueue() {
  // The notifier is a child of the application object and dies with it; the handler on destroyed
  // clears the pointer so that a later application gets a new one.
  static QSocketNotifier* notifier = nullptr;
  if (notifier != nullptr) return;
  notifier = new QSocketNotifier(MainThreadWakeFd(), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] { CheckSynchronize(0); });
  QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { notifier = nullptr; });
}

TTerminalView::TTerminalView(TTerminal* terminal, QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setUndoRedoEnabled(false);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  mono.setFixedPitch(true);
  setFont(mono);
  ServiceMainThreadQueue();
  SetTerminal(terminal);
}

// The handler installed on the model captures this, so it has to be removed before the view goes.
TTerminalView::~TTerminalView() { SetTerminal(nullptr); }

void TTerminalView::SetTerminal(TTerminal* terminal) {
  if (terminal_ != nullptr) terminal_->OnTerminalChange = nullptr;
  terminal_ = terminal;
  if (terminal_ == nullptr) return;
  terminal_->OnTerminalChange = [this](TTerminal*, const TTerminalChange& change) { Follow(change); };
  ShowAll();
}

void TTerminalView::ShowAll() {
  const TStrings& lines = terminal_->GetLines();
  QStringList all;
  for (int i = 0; i < lines.GetCount(); ++i) all << QString::fromUtf8(lines.Get(i).c_str());
  setPlainText(all.join('\n'));
  shownLines_ = lines.GetCount();
  PlaceCursor();
}

// Only the blocks that the update changed are redone: those removed at the top, and every block
// from the first changed line on.
void TTerminalView::Follow(const TTerminalChange& change) {
  const TStrings& lines = terminal_->GetLines();
  // Lines left after the removal at the top, in the new numbering that FirstChanged uses: 5 shown
  // and 2 removed leave 3, so FirstChanged 3 only appends, while 4 would leave a gap and forces
  // ShowAll.
  const int kept = shownLines_ - change.Removed;
  if (change.Removed < 0 || kept < 0 || change.FirstChanged > kept || change.FirstChanged > lines.GetCount()) {
    ShowAll();
    return;
  }
  QTextDocument* doc = document();
  QTextCursor edit(doc);
  edit.beginEditBlock();
  if (change.Removed > 0) {
    edit.movePosition(QTextCursor::Start);
    if (kept > 0)
      edit.setPosition(doc->findBlockByNumber(change.Removed).position(), QTextCursor::KeepAnchor);
    else
      edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
  }
  // From the end of the last unchanged line to the end of the text.
  if (change.FirstChanged == 0) {
    edit.movePosition(QTextCursor::Start);
  } else {
    const QTextBlock last = doc->findBlockByNumber(change.FirstChanged - 1);
    edit.setPosition(last.position() + last.length() - 1);
  }
  edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  QString text;
  for (int i = change.FirstChanged; i < lines.GetCount(); ++i) {
    if (i > 0) text += '\n';
    text += QString::fromUtf8(lines.Get(i).c_str());
  }
  edit.insertText(text);
  edit.endEditBlock();
  shownLines_ = lines.GetCount();
  PlaceCursor();
}

// The model's selection, as the screen update placed it; the view then shows the caret.
void TTerminalView::PlaceCursor() {
  QTextCursor cursor(document());
  const int end = document()->characterCount() - 1;
  cursor.setPosition(std::min(terminal_->GetSelStart(), end));
  cursor.setPosition(std::min(terminal_->GetSelStart() + terminal_->GetSelLength(), end), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
}

}  // namespace smskit::qt
