#include "smskit/terminal/terminal.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "smskit/platform/format.h"
#include "smskit/platform/threads.h"

namespace smskit {

namespace {
[[maybe_unused]] const bool kRegistered =
    (RegisterComponents("Communication", {ComponentClassOf<TTerminal>()}), true);
}  // namespace

// What the widget and its display thread share. The thread holds it too, so a thread woken just
// as the widget goes still finds it; `terminal` is cleared (under `updateLock`) when the widget
// goes, and an update that finds it empty does nothing.
struct TTerminal::TShared {
  std::mutex lock;  // guards lines, chars and maxPending
  std::deque<std::string> lines;
  std::string chars;
  std::size_t maxPending = 100;
  TEvent wake;
  std::atomic<bool> ending{false};

  std::mutex updateLock;  // held while an update runs and while the widget detaches
  TTerminal* terminal = nullptr;

  bool Empty() const { return lines.empty() && chars.empty(); }
};

class TTerminal::TDisplayThread : public TThread {
 public:
  explicit TDisplayThread(std::shared_ptr<TShared> shared) : shared_(std::move(shared)) {
    SetFreeOnTerminate(true);
  }

 protected:
  void Execute() override {
    const std::shared_ptr<TShared> s = shared_;
    const std::function<void()> update = [s] {
      std::lock_guard<std::mutex> hold(s->updateLock);
      if (s->terminal != nullptr) s->terminal->UpdateScreen();
    };
    for (;;) {
      s->wake.WaitFor(INFINITE);
      if (s->ending) return;
      s->wake.ResetEvent();
      try {
        Synchronize(update);
      } catch (...) {
        // A handler of the widget failed; the display goes on with the next update.
      }
    }
  }

 private:
  std::shared_ptr<TShared> shared_;
};

TTerminal::TTerminal(TComponent* owner) : TCustomMemo(owner), shared_(std::make_shared<TShared>()) {
  SetWordWrap(false);
  shared_->terminal = this;
  (new TDisplayThread(shared_))->Start();  // frees itself when it ends
}

TTerminal::~TTerminal() {
  {
    std::lock_guard<std::mutex> hold(shared_->updateLock);
    shared_->terminal = nullptr;
  }
  shared_->ending = true;
  shared_->wake.SetEvent();
}

void TTerminal::Log(const std::string& s) {
  TShared& sh = *shared_;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(sh.lock);
    wake = sh.Empty();
    sh.lines.push_back(s);
    // Lines beyond MaxLines could never show: the update keeps only the last MaxLines.
    while (sh.lines.size() > sh.maxPending) sh.lines.pop_front();
  }
  // Only the first pending text wakes the display; the update looks again for what came later.
  if (wake) sh.wake.SetEvent();
}

void TTerminal::LogErr(const std::string& a, const std::string& b) { Log(Format("%s: %s", a, b)); }

void TTerminal::LogTerm(const std::string& s) {
  if (s.empty()) return;
  TShared& sh = *shared_;
  bool wake;
  {
    std::lock_guard<std::mutex> hold(sh.lock);
    wake = sh.Empty();
    sh.chars += s;
  }
  if (wake) sh.wake.SetEvent();
}

bool TTerminal::HasPending() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return !shared_->Empty();
}

void TTerminal::SetMaxLines(int value) {
  maxLines_ = value;
  std::lock_guard<std::mutex> hold(shared_->lock);
  shared_->maxPending = static_cast<std::size_t>(std::max(value, 1));
}

void TTerminal::CheckLines(TStrings& lines) const {
  if (lines.GetCount() <= maxLines_) return;
  lines.BeginUpdate();
  while (lines.GetCount() > std::max(maxLines_, 0)) lines.Delete(0);
  lines.EndUpdate();
}

void TTerminal::LogTermChar(char c, TStrings& list) {
  if (list.GetCount() == 0) list.Add("");
  switch (c) {
    case '\b':
      if (cursorColumn_ > 0) --cursorColumn_;
      break;
    case '\n':
      list.Add(std::string(static_cast<std::size_t>(cursorColumn_), ' '));
      break;
    case '\r':
      cursorColumn_ = 0;
      break;
    default: {
      const int last = list.GetCount() - 1;
      std::string line = list.Get(last);
      const auto column = static_cast<std::size_t>(cursorColumn_);
      if (line.size() < column + 1) line.resize(column + 1, ' ');
      line[column] = c;
      list.Put(last, line);
      ++cursorColumn_;
      break;
    }
  }
}

// The result is what copying the lines into a working list, appending the pending lines, keeping
// the last MaxLines and applying the pending characters would give; but only the lines that change
// are touched, so an update costs what arrived, not what the widget holds.
void TTerminal::UpdateScreen() {
  TShared& sh = *shared_;
  std::deque<std::string> pending;
  std::string chars;
  {
    std::lock_guard<std::mutex> hold(sh.lock);
    pending.swap(sh.lines);
    chars = sh.chars;
  }
  TStrings& screen = GetLines();
  const int shown = screen.GetCount();
  const int added = static_cast<int>(pending.size());
  if (added > 0) {
    cursorColumn_ = 0;
    newLine_ = true;
  }
  const int keep = std::min(shown + added, std::max(maxLines_, 0));
  const int drop = shown + added - keep;
  const int dropShown = std::min(drop, shown);
  const int dropPending = drop - dropShown;

  // The last line kept and the lines the characters add: the only lines characters can touch.
  TStringList tail;
  if (keep > 0) tail.Add(added > 0 ? pending.back() : screen.Get(shown - 1));
  if (!chars.empty()) {
    if (newLine_) tail.Add("");
    newLine_ = false;
    for (char c : chars) LogTermChar(c, tail);
  }

  const bool lastChanged = added == 0 && keep > 0 && tail.Get(0) != screen.Get(shown - 1);
  const bool changes = drop > 0 || added > 0 || lastChanged || tail.GetCount() > (keep > 0 ? 1 : 0);
  TTerminalChange change;
  if (changes) {
    BeginUpdate();
    for (int i = 0; i < dropShown; ++i) screen.Delete(0);
    change.Removed = dropShown;
    change.FirstChanged = shown - dropShown - (lastChanged ? 1 : 0);
    int first = 0;
    if (keep > 0) {
      for (int i = dropPending; i + 1 < added; ++i) screen.Add(pending[static_cast<std::size_t>(i)]);
      if (added > 0)
        screen.Add(tail.Get(0));
      else if (lastChanged)
        screen.Put(shown - dropShown - 1, tail.Get(0));
      first = 1;
    }
    for (int i = first; i < tail.GetCount(); ++i) screen.Add(tail.Get(i));
    EndUpdate();
  }
  // The selection at the cursor, then the caret on the last line (past it after new lines).
  const int count = screen.GetCount();
  const int lastLength = count > 0 ? static_cast<int>(screen.Get(count - 1).size()) : 0;
  SetSelStart(GetTextLength() - lastLength + cursorColumn_);
  SetSelLength(0);
  SetCaretPos({cursorColumn_, std::max(count - 1, 0) + (newLine_ ? 1 : 0)});

  {
    std::lock_guard<std::mutex> hold(sh.lock);
    sh.chars.erase(0, chars.size());
    // What arrived during the update found pending text and did not wake the display.
    if (!sh.Empty()) sh.wake.SetEvent();
  }
  if (changes && OnTerminalChange) OnTerminalChange(this, change);
}

template <class Fn>
void TTerminal::ReadOnlyWhile(Fn&& handle) {
  const bool readOnly = GetReadOnly();
  SetReadOnly(true);
  try {
    handle();
  } catch (...) {
    SetReadOnly(readOnly);
    throw;
  }
  SetReadOnly(readOnly);
}

// The design environment gets user input unfiltered.
void TTerminal::KeyDown(unsigned short& key, TShiftState shift) {
  if (GetComponentState().Contains(csDesigning)) return TCustomMemo::KeyDown(key, shift);
  ReadOnlyWhile([&] { TCustomMemo::KeyDown(key, shift); });
  // Paste, cut and delete are handled: they do nothing.
  const bool editing = (shift.Contains(ssCtrl) && (key == 'V' || key == 'X')) || (key == VK_DELETE && shift.Empty());
  if (editing) key = 0;
}

void TTerminal::KeyPress(char& key) {
  if (GetComponentState().Contains(csDesigning)) return TCustomMemo::KeyPress(key);
  ReadOnlyWhile([&] { TCustomMemo::KeyPress(key); });
}

// Releasing the right button opens the context menu: read-only, it offers no editing.
void TTerminal::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbRight || GetComponentState().Contains(csDesigning))
    return TCustomMemo::MouseUp(button, shift, x, y);
  ReadOnlyWhile([&] { TCustomMemo::MouseUp(button, shift, x, y); });
}

}  // namespace smskit
