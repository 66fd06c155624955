#include "qt/terminal_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <string>
#include <thread>

namespace smskit::qt {
namespace {

// Runs Qt's event loop (which services the library's main-thread queue through the view) until
// `done` holds or a generous deadline passes.
template <class Pred>
bool ProcessUntil(Pred done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

QString ModelText(const TTerminal& term) { return QString::fromStdString(term.GetText()); }

TEST(TerminalView, ShowsLinesFedFromAnotherThread) {
  TTerminal term;
  term.SetMaxLines(10000);
  TTerminalView view(&term);
  std::thread feeder([&term] {
    for (int i = 0; i < 500; ++i) term.Log("line " + std::to_string(i));
  });
  feeder.join();
  ASSERT_TRUE(ProcessUntil([&] { return view.document()->blockCount() == 500 && !term.HasPending(); }));
  EXPECT_EQ(view.toPlainText(), ModelText(term));
  EXPECT_EQ(view.document()->findBlockByNumber(499).text(), "line 499");
}

// Lines removed at the top, characters changing the last line, new lines: the view follows each
// kind of update and keeps the model's caret.
TEST(TerminalView, FollowsEveryKindOfUpdate) {
  TTerminal term;
  term.SetMaxLines(5);
  TTerminalView view(&term);
  struct TStep {
    const char* Name;
    std::function<void()> Feed;
  };
  const TStep steps[] = {
      {"lines", [&] { for (int i = 0; i < 3; ++i) term.Log("l" + std::to_string(i)); }},
      {"characters on a new line", [&] { term.LogTerm("ab"); }},
      {"the last line changes", [&] { term.LogTerm("\rX"); }},
      {"lines go at the top", [&] { for (int i = 3; i < 9; ++i) term.Log("l" + std::to_string(i)); }},
      {"characters add lines", [&] { term.LogTerm("a\nb\nc"); }},
      {"backspace", [&] { term.LogTerm("\b\bz"); }},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Feed();
    ASSERT_TRUE(ProcessUntil([&] { return !term.HasPending() && view.toPlainText() == ModelText(term); }));
    EXPECT_EQ(view.textCursor().position(), term.GetSelStart());
  }
}

TEST(TerminalView, UserCannotEdit) {
  TTerminal term;
  TTerminalView view(&term);
  term.Log("read only");
  ASSERT_TRUE(ProcessUntil([&] { return view.toPlainText() == "read only"; }));
  view.setFocus();
  QTest::keyClicks(&view, "typed");
  QTest::keyClick(&view, Qt::Key_Delete);
  QTest::keyClick(&view, Qt::Key_Backspace);
  QApplication::clipboard()->setText("pasted");
  QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(view.toPlainText(), "read only");
  EXPECT_TRUE(view.isReadOnly());
}

}  // namespace
}  // namespace smskit::qt

// Qt keeps some of its objects for the life of the process; under LeakSanitizer they are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core\nleak:libQt5Gui\nleak:libQt5Widgets\nleak:libfontconfig\nleak:libglib\n";
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
