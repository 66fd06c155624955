/*
 * Tests the terminal widget at two levels. Most tests call the screen update directly, so what is
 * pending at each update is known, and compare lines, cursor column, selection and caret with
 * written results or with a simple reference model fed the same random input. Others send keys and
 * mouse events to see that the user cannot edit. The threaded tests leave updates to the display
 * thread, which needs the main thread to service its queue, and also destroy widgets while updates
 * are queued or about to be.
 */
#include "smskit/terminal/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_support.h"
#include "smskit/platform/threads.h"

namespace smskit {
namespace {

using test::PumpUntil;

// Runs screen updates on demand, so a test decides what one update sees.
class TTestTerminal : public TTerminal {
 public:
  using TTerminal::GetCursorColumn;
  using TTerminal::UpdateScreen;
};

std::vector<std::string> LinesOf(const TCustomMemo& memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < memo.GetLines().GetCount(); ++i) lines.push_back(memo.GetLines().Get(i));
  return lines;
}

// One step of a case: a line (Log), raw characters (LogTerm) or a screen update.
struct TStep {
  enum { kLine, kChars, kUpdate } Kind;
  std::string Text;
};
TStep Line(std::string s) { return {TStep::kLine, std::move(s)}; }
TStep Chars(std::string s) { return {TStep::kChars, std::move(s)}; }
TStep Update() { return {TStep::kUpdate, {}}; }

// Each case ends with an update of its own, so steps with no Update between them are applied
// together.
TEST(Terminal, ScreenUpdatesShowLinesAndCharacters) {
  std::vector<TStep> hundredFifty;
  for (int i = 0; i < 150; ++i) hundredFifty.push_back(Line("line " + std::to_string(i)));
  std::vector<std::string> lastHundred;
  for (int i = 50; i < 150; ++i) lastHundred.push_back("line " + std::to_string(i));

  struct TCase {
    const char* Name;
    int MaxLines;
    std::vector<TStep> Steps;
    std::vector<std::string> Lines;
  };
  // In "ab\nc" the column is 2 at the line feed, so the new line starts as two spaces and c lands
  // at column 2. In "abc\b\bx" the column goes from 3 back to 1 and x replaces b. With MaxLines 2,
  // trimming leaves "2" and "3" before the characters add three more lines; the next update has 5
  // + 1 lines, drops 4 and keeps "  c" and "4".
  const TCase cases[] = {
      {"150 lines keep the last 100", 100, hundredFifty, lastHundred},
      {"carriage return overwrites", 100, {Chars("ab\rc")}, {"cb"}},
      {"line feed keeps the column", 100, {Chars("ab\nc")}, {"ab", "  c"}},
      {"backspaces move left", 100, {Chars("abc\b\bx")}, {"axc"}},
      {"backspace stops at column 0", 100, {Chars("a\b\b\bz")}, {"z"}},
      {"a line, then characters on a new line", 100, {Line("line"), Chars("xy")}, {"line", "xy"}},
      {"characters go on over updates", 100, {Chars("ab"), Update(), Chars("c\r\nd"), Update(), Chars("e")},
       {"abc", "de"}},
      {"a line after characters starts below them", 100, {Chars("ab"), Update(), Line("next"), Update(), Chars("c")},
       {"ab", "next", "c"}},
      {"characters may pass MaxLines until the next update", 2,
       {Line("1"), Line("2"), Line("3"), Chars("a\nb\nc")}, {"2", "3", "a", " b", "  c"}},
      {"the next update trims them", 2, {Line("1"), Line("2"), Line("3"), Chars("a\nb\nc"), Update(), Line("4")},
       {"  c", "4"}},
      {"MaxLines 0 keeps only what characters add", 0, {Line("1"), Chars("x")}, {"x"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Logging wakes its display thread too, but that thread's updates wait for the main thread to
    // service them, so the explicit calls decide what is shown.
    TTestTerminal term;
    term.SetMaxLines(c.MaxLines);
    for (const TStep& s : c.Steps) {
      if (s.Kind == TStep::kLine) term.Log(s.Text);
      if (s.Kind == TStep::kChars) term.LogTerm(s.Text);
      if (s.Kind == TStep::kUpdate) term.UpdateScreen();
    }
    term.UpdateScreen();
    EXPECT_EQ(LinesOf(term), c.Lines);
    EXPECT_FALSE(term.HasPending());
  }
}

TEST(Terminal, LogErrJoinsItsTwoTexts) {
  TTestTerminal term;
  term.LogErr("COM1", "line error");
  term.UpdateScreen();
  EXPECT_EQ(LinesOf(term), std::vector<std::string>{"COM1: line error"});
}

// The update touches only the lines that change; it must still give what the plain algorithm
// gives: copy the lines, append the pending ones, keep the last MaxLines, apply the characters,
// then place selection and caret.
struct TReference {
  std::vector<std::string> Lines;
  std::vector<std::string> PendingLines;
  std::string PendingChars;
  // Survives updates, so characters go on where the last ones stopped; a pending line sets it back
  // to 0.
  int Column = 0;
  // Set by added lines and cleared by the next characters, which then open a line of their own.
  bool NewLine = false;
  int MaxLines = 100;
  int SelStart = 0;
  TPoint Caret;

  void Char(char c) {
    if (Lines.empty()) Lines.emplace_back();
    if (c == '\b') {
      if (Column > 0) --Column;
    } else if (c == '\n') {
      // Column stays as it is; only a carriage return takes it back to 0.
      Lines.emplace_back(static_cast<std::size_t>(Column), ' ');
    } else if (c == '\r') {
      Column = 0;
    } else {
      std::string& last = Lines.back();
      // The line can be shorter than the column: with MaxLines 0 an update drops the line but
      // keeps, say, column 3, and a following x must give "   x".
      if (last.size() < static_cast<std::size_t>(Column) + 1) last.resize(static_cast<std::size_t>(Column) + 1, ' ');
      last[static_cast<std::size_t>(Column)] = c;
      ++Column;
    }
  }
  // The order matters: pending lines come before pending characters whichever was logged first,
  // and trimming comes between them, so characters can take the count past MaxLines until the next
  // update.
  void Update() {
    for (std::string& s : PendingLines) {
      Lines.push_back(s);
      Column = 0;
      NewLine = true;
    }
    PendingLines.clear();
    while (static_cast<int>(Lines.size()) > std::max(MaxLines, 0)) Lines.erase(Lines.begin());
    if (!PendingChars.empty()) {
      if (NewLine) Lines.emplace_back();
      NewLine = false;
      for (char c : PendingChars) Char(c);
      PendingChars.clear();
    }
    int offset = 0;
    for (std::size_t i = 0; i + 1 < Lines.size(); ++i) offset += static_cast<int>(Lines[i].size()) + 1;
    int length = offset + (Lines.empty() ? 0 : static_cast<int>(Lines.back().size()));
    SelStart = std::min(offset + Column, length);
    int caretLine = std::max(static_cast<int>(Lines.size()) - 1, 0) + (NewLine ? 1 : 0);
    Caret = caretLine >= static_cast<int>(Lines.size())
                ? TPoint{Lines.empty() ? 0 : static_cast<int>(Lines.back().size()), std::max(static_cast<int>(Lines.size()) - 1, 0)}
                : TPoint{std::min(Column, static_cast<int>(Lines[static_cast<std::size_t>(caretLine)].size())), caretLine};
  }
};

TEST(Terminal, UpdatesGiveWhatCopyingEveryLineWouldGive) {
  // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
  std::mt19937 random(20270102);
  const char alphabet[] = "ab \r\n\b";
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TTestTerminal term;
    TReference ref;
    // Limits of 0 to 5 make trimming frequent and include the case that keeps no line.
    ref.MaxLines = static_cast<int>(random() % 6);
    term.SetMaxLines(ref.MaxLines);
    for (int step = 0; step < 30; ++step) {
      switch (random() % 3) {
        case 0: {
          std::string s = "l" + std::to_string(step);
          term.Log(s);
          ref.PendingLines.push_back(s);
          break;
        }
        case 1: {
          std::string s;
          // Zero to four characters; the empty string covers the early return of LogTerm. The
          // index stops at 5, short of the array's terminating null.
          for (unsigned n = random() % 5; n > 0; --n) s += alphabet[random() % 6];
          term.LogTerm(s);
          ref.PendingChars += s;
          break;
        }
        default:
          term.UpdateScreen();
          ref.Update();
          ASSERT_EQ(LinesOf(term), ref.Lines);
          // Compared as well as the lines, since a wrong column would show only once more
          // characters arrive.
          ASSERT_EQ(term.GetCursorColumn(), ref.Column);
          ASSERT_EQ(term.GetCaretPos(), ref.Caret);
          break;
      }
    }
  }
}

// The text "first" LF "abc" is 9 long; taking off the last line's 3 and adding column 2 gives 8.
TEST(Terminal, SelectionSitsAtTheCursorAfterAnUpdate) {
  TTestTerminal term;
  term.Log("first");
  term.LogTerm("abc\b");
  term.UpdateScreen();
  // "first" LF "abc": the cursor is on the c.
  EXPECT_EQ(term.GetSelStart(), 6 + 2);
  EXPECT_EQ(term.GetSelLength(), 0);
  term.Log("second");
  term.UpdateScreen();
  // After new lines the caret goes past the last line: the end of the text.
  EXPECT_EQ(term.GetCaretPos(), (TPoint{6, 2}));
}

TEST(Terminal, UserCanSelectAndCopyButNotEdit) {
  TTestTerminal term;
  term.Log("hello");
  term.Log("world");
  term.UpdateScreen();
  const std::string text = term.GetText();

  SetClipboardText("pasted");
  // At the start of the text, where a paste or a forward delete that got through would change it.
  term.SetSelStart(0);
  term.SendKey('V', {ssCtrl});
  term.SendKey(VK_DELETE);
  term.SendKey('Q', {}, 'q');
  term.SendKey(VK_RETURN, {}, '\r');
  term.SendKey(VK_BACK, {}, '\b');
  EXPECT_EQ(term.GetText(), text);

  term.SendKey('A', {ssCtrl});
  // Everything is selected first, so a cut that worked would empty the text.
  term.SendKey('X', {ssCtrl});
  EXPECT_EQ(term.GetText(), text);
  term.SendKey('C', {ssCtrl});
  EXPECT_EQ(GetClipboardText(), "hello\nworld");

  term.SetSelStart(0);
  term.SendKey(VK_RIGHT);
  term.SendKey(VK_DOWN);
  // From the start, right goes to column 1 and down keeps that column on the second line.
  EXPECT_EQ(term.GetCaretPos(), (TPoint{1, 1}));
  EXPECT_FALSE(term.GetReadOnly()) << "read-only only while the control handles the input";

  bool menuReadOnly = false;
  // The popup handler runs inside MouseUp, the only time the widget's read-only state can be seen
  // from outside.
  term.OnContextPopup = [&](TObject*, TPoint, bool&) { menuReadOnly = term.GetReadOnly(); };
  term.SendMouseUp(mbRight, {}, 0, 0);
  EXPECT_TRUE(menuReadOnly);
  EXPECT_FALSE(term.GetReadOnly());

  // The program itself may still change the lines.
  term.GetLines().Add("by the program");
  EXPECT_EQ(term.GetLines().GetCount(), 3);
}

// While designing, KeyDown passes the key straight to the memo, so the paste that is blocked in
// normal use goes through.
TEST(Terminal, DesignEnvironmentGetsKeysUnfiltered) {
  TTestTerminal term;
  term.SetDesigning(true);
  SetClipboardText("x");
  term.SendKey('V', {ssCtrl});
  EXPECT_EQ(term.GetText(), "x");
}

// The display thread moves what other threads log onto the screen, on the main thread.
TEST(Terminal, LinesFromOtherThreadsReachTheScreenInOrder) {
  TTerminal term;
  // The limit also bounds the pending queue, so it must exceed the 2000 lines logged before any
  // update runs.
  term.SetMaxLines(10000);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&term, w] {
      for (int i = 0; i < 500; ++i) term.Log(std::to_string(w) + ":" + std::to_string(i));
    });
  // Joining here cannot block on the screen: Log only queues, and the main thread runs no update
  // until the writers are done.
  for (std::thread& t : writers) t.join();
  ASSERT_TRUE(PumpUntil([&] { return term.GetLines().GetCount() == 2000; }));
  // Writers may interleave freely, but each one's numbers must rise without gaps: "2:17" is
  // checked against the next number expected from writer 2.
  std::vector<int> next(4, 0);
  for (const std::string& line : LinesOf(term)) {
    const int w = line[0] - '0';
    EXPECT_EQ(line.substr(2), std::to_string(next[static_cast<std::size_t>(w)]++));
  }
}

TEST(Terminal, UpdateQueuedBeforeTheWidgetWentIsDropped) {
  // Empties the queue of requests left by earlier tests, so that the descriptor becoming readable
  // means this widget's update.
  while (CheckSynchronize(0)) {
  }
  auto term = std::make_unique<TTerminal>();
  term->Log("never shown");
  // The display thread has asked the main thread for an update.
  pollfd wake{MainThreadWakeFd(), POLLIN, 0};
  ASSERT_EQ(::poll(&wake, 1, 20000), 1);
  // The queued update keeps the shared state alive by itself and finds the widget pointer cleared.
  term.reset();
  CheckSynchronize(0);  // runs the update of a widget that is gone: it must do nothing
}

TEST(Terminal, DestructionRacingAWokenDisplayThread) {
  for (int i = 0; i < 300; ++i) {
    auto term = std::make_unique<TTerminal>();
    std::thread writer([&term] {
      for (int n = 0; n < 20; ++n) term->LogTerm("x");
    });
    // The writer uses the widget, so it must finish first; the race is only with the display
    // thread.
    writer.join();
    // Every other round services the queue first, so widgets go both after an update could run and
    // with one still waiting.
    if (i % 2 == 0) CheckSynchronize(0);
    term.reset();
  }
  // The condition is never met, so this pumps until its time limit and lets updates of destroyed
  // widgets run.
  PumpUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace smskit
