#include "tools/smskit/console_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>

namespace smskit::tool {

// Stands between the command's output and the console: the view steps aside for each finished
// line the command writes and comes back below it.
class TConsoleView::TPassThrough : public std::streambuf {
 public:
  explicit TPassThrough(TConsoleView& view) : view_(view) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n <= 0) return 0;
    view_.Erase();
    const std::streamsize written = view_.target_->sputn(s, n);
    // A line still being written keeps the view away until it ends.
    view_.commandMidLine_ = s[n - 1] != '\n';
    if (!view_.commandMidLine_) view_.Draw();
    return written;
  }
  int sync() override { return view_.target_->pubsync(); }

 private:
  TConsoleView& view_;
};

TConsoleView::TConsoleView(std::ostream& out, bool interactive)
    : out_(out), target_(out.rdbuf()), interactive_(interactive) {
  // Into a pipe nothing is redrawn: keep enough lines that none is lost between two updates.
  SetMaxLines(interactive ? 100 : 100000);
  OnTerminalChange = [this](TTerminal*, const TTerminalChange& change) { Show(change); };
  if (interactive_) {
    passThrough_ = std::make_unique<TPassThrough>(*this);
    out_.rdbuf(passThrough_.get());
  }
}

TConsoleView::~TConsoleView() {
  Flush();
  OnTerminalChange = nullptr;
  if (passThrough_) out_.rdbuf(target_);
}

void TConsoleView::Flush() {
  if (flushed_) return;
  UpdateScreen();
  flushed_ = true;
  const TStrings& lines = GetLines();
  if (!interactive_) {
    // The last line is finished now.
    for (; printed_ < lines.GetCount(); ++printed_) {
      const std::string line = Printable(lines.Get(printed_));
      if (printed_ + 1 < lines.GetCount() || !line.empty()) target_->sputn((line + "\n").data(), static_cast<std::streamsize>(line.size() + 1));
    }
  }
  target_->pubsync();
}

void TConsoleView::Show(const TTerminalChange& change) {
  if (interactive_) {
    if (commandMidLine_) return;
    Erase();
    Draw();
    target_->pubsync();
    return;
  }
  const TStrings& lines = GetLines();
  printed_ = std::max(printed_ - change.Removed, 0);
  // Every line but the last is finished; the last may still grow.
  for (; printed_ + 1 < lines.GetCount(); ++printed_) {
    const std::string line = Printable(lines.Get(printed_)) + "\n";
    target_->sputn(line.data(), static_cast<std::streamsize>(line.size()));
  }
  target_->pubsync();
}

void TConsoleView::Erase() {
  if (drawn_ == 0) return;
  const std::string up = "\x1b[" + std::to_string(drawn_) + "A\r\x1b[J";
  target_->sputn(up.data(), static_cast<std::streamsize>(up.size()));
  drawn_ = 0;
}

void TConsoleView::Draw() {
  if (drawn_ > 0) return;
  const TStrings& lines = GetLines();
  const int count = lines.GetCount();
  const int width = Width();
  std::string text;
  for (int i = std::max(count - kShownLines, 0); i < count; ++i) {
    // A blank last line (the log's next line not yet begun) is not worth a row.
    if (i == count - 1 && lines.Get(i).empty()) break;
    text += Printable(lines.Get(i), width) + "\n";
    ++drawn_;
  }
  target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

// The terminal's width, read once a redraw (it may change between two).
int TConsoleView::Width() const {
  winsize ws{};
  return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
}

// Control characters would move the cursor: they show as blanks. On a terminal a line is cut to
// `width`, so that each takes one row; 0 cuts nothing.
std::string TConsoleView::Printable(const std::string& line, int width) const {
  std::string s = line;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (width > 0 && static_cast<int>(s.size()) >= width) s.resize(static_cast<std::size_t>(width - 1));
  return s;
}

}  // namespace smskit::tool
