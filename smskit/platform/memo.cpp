#include "smskit/platform/memo.h"

#include <algorithm>
#include <mutex>

namespace smskit {

namespace {

// A function-local static is initialised on first use, and safely so across threads, which makes
// it usable even from another static's constructor.
std::mutex& ClipboardMutex() {
  static std::mutex m;
  return m;
}
// Hands out a reference to the shared string, so the caller must hold ClipboardMutex for as long
// as it uses it.
std::string& Clipboard() {
  static std::string text;
  return text;
}

// CR LF and CR become LF.
std::string NormalizeBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      // Skips the LF of a CR LF pair, so "a\r\nb\rc" becomes "a\nb\nc" rather than gaining an
      // empty line.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string GetClipboardText() {
  std::lock_guard<std::mutex> lock(ClipboardMutex());
  // The returned copy is made before the lock is released.
  return Clipboard();
}

void SetClipboardText(const std::string& text) {
  std::lock_guard<std::mutex> lock(ClipboardMutex());
  Clipboard() = text;
}

// The memo's lines: every change that is not held back by an update reaches the memo.
class TCustomMemo::TMemoLines : public TStringList {
 public:
  explicit TMemoLines(TCustomMemo& memo) : memo_(memo) {}

 protected:
  void Changed() override {
    TStringList::Changed();
    // While an update is open the memo is not told, so the selection is left alone and OnChange
    // stays silent until the update ends.
    if (GetUpdateCount() == 0) memo_.LinesChanged();
  }

 private:
  TCustomMemo& memo_;
};

TCustomMemo::TCustomMemo(TComponent* owner) : TComponent(owner), lines_(std::make_unique<TMemoLines>(*this)) {}

// Defined here because unique_ptr needs the complete TMemoLines to delete it, and the header only
// declares that class.
TCustomMemo::~TCustomMemo() = default;

TStrings& TCustomMemo::GetLines() { return *lines_; }
const TStrings& TCustomMemo::GetLines() const { return *lines_; }

// Puts a break between lines but none after the last, so the lines "ab" and "" give "ab\n". No
// lines and a single empty line both give an empty text.
std::string TCustomMemo::GetText() const {
  std::string text;
  for (int i = 0; i < lines_->GetCount(); ++i) {
    if (i > 0) text += '\n';
    text += lines_->Get(i);
  }
  return text;
}

int TCustomMemo::GetTextLength() const {
  const int n = lines_->GetCount();
  return (n > 0 ? n - 1 : 0) + static_cast<int>(lines_->GetCharCount());
}

void TCustomMemo::LinesChanged() {
  int length = GetTextLength();
  // The start is clamped first because the room left for the length depends on it. With start 4
  // and length 3, a text cut to 3 characters gives start 3 and length 0. Both are settled before
  // OnChange runs.
  selStart_ = std::min(selStart_, length);
  selLength_ = std::min(selLength_, length - selStart_);
  Change();
}

void TCustomMemo::Change() {
  if (OnChange) OnChange(this);
}

// Does no read-only check; the user editing methods make it before calling. Offsets outside the
// text are clamped, and a replacement of nothing by nothing returns early so that OnChange is not
// raised.
void TCustomMemo::ReplaceRange(int start, int length, std::string text) {
  text = NormalizeBreaks(text);
  std::string all = GetText();
  start = std::clamp(start, 0, static_cast<int>(all.size()));
  length = std::clamp(length, 0, static_cast<int>(all.size()) - start);
  if (length == 0 && text.empty()) return;
  all.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), text);
  // Split at every LF, so that a final line break leaves an empty last line to type on.
  lines_->BeginUpdate();
  lines_->Clear();
  // An empty text becomes no lines at all, not one empty line.
  if (!all.empty()) {
    std::size_t from = 0;
    for (std::size_t lf; (lf = all.find('\n', from)) != std::string::npos; from = lf + 1)
      lines_->Add(all.substr(from, lf - from));
    lines_->Add(all.substr(from));
  }
  // Set before EndUpdate, since that triggers OnChange and a handler should find the caret already
  // behind the new text. The size is that of the normalised text, where CR LF counts once.
  selStart_ = start + static_cast<int>(text.size());
  selLength_ = 0;
  lines_->EndUpdate();
}

void TCustomMemo::AppendText(const std::string& text) { ReplaceRange(GetTextLength(), 0, text); }

void TCustomMemo::SetSelStart(int value) {
  selStart_ = std::clamp(value, 0, GetTextLength());
  selLength_ = 0;
}

void TCustomMemo::SetSelLength(int value) { selLength_ = std::clamp(value, 0, GetTextLength() - selStart_); }

std::string TCustomMemo::GetSelText() const {
  return GetText().substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

void TCustomMemo::SetSelText(const std::string& text) { ReplaceRange(selStart_, selLength_, text); }

void TCustomMemo::SelectAll() {
  selStart_ = 0;
  selLength_ = GetTextLength();
}

int TCustomMemo::PosToOffset(TPoint pos) const {
  const int n = lines_->GetCount();
  if (pos.Y >= n) return GetTextLength();
  const int y = std::max(pos.Y, 0);
  const int column = std::clamp(pos.X, 0, static_cast<int>(lines_->Get(y).size()));
  // Count from the nearer end: views mostly place the caret near the last line.
  if (y > n / 2) {
    int offset = GetTextLength() + 1;
    for (int i = n - 1; i >= y; --i) offset -= static_cast<int>(lines_->Get(i).size()) + 1;
    return offset + column;
  }
  int offset = 0;
  for (int i = 0; i < y; ++i) offset += static_cast<int>(lines_->Get(i).size()) + 1;
  return offset + column;
}

TPoint TCustomMemo::OffsetToPos(int offset) const {
  const int n = lines_->GetCount();
  for (int y = 0; y < n; ++y) {
    int length = static_cast<int>(lines_->Get(y).size());
    if (offset <= length || y == n - 1) return {std::clamp(offset, 0, length), y};
    offset -= length + 1;
  }
  return {};
}

void TCustomMemo::ClearSelection() {
  if (!readOnly_ && selLength_ > 0) ReplaceRange(selStart_, selLength_, "");
}

void TCustomMemo::CopyToClipboard() const {
  if (selLength_ > 0) SetClipboardText(GetSelText());
}

void TCustomMemo::CutToClipboard() {
  // Returns before copying, so a refused cut leaves the clipboard unchanged too.
  if (readOnly_) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomMemo::PasteFromClipboard() {
  if (!readOnly_) ReplaceRange(selStart_, selLength_, GetClipboardText());
}

void TCustomMemo::SendKey(unsigned short key, TShiftState shift, char ch) {
  // KeyDown may clear its key by reference; the saved code lets KeyUp still report the key that
  // was pressed.
  const unsigned short pressed = key;
  KeyDown(key, shift);
  if (key != 0 && ch != 0) KeyPress(ch);
  unsigned short released = pressed;
  KeyUp(released, shift);
}

void TCustomMemo::KeyDown(unsigned short& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
  if (key == 0) return;
  const bool ctrl = shift.Contains(ssCtrl);
  // Taken after the handler has run, as the handler may have moved the caret.
  TPoint caret = GetCaretPos();
  switch (key) {
    case VK_LEFT:
      // With a selection, Left goes to its start and Right to its end instead of moving one
      // character.
      SetSelStart(selLength_ > 0 ? selStart_ : selStart_ - 1);
      break;
    case VK_RIGHT:
      SetSelStart(selLength_ > 0 ? selStart_ + selLength_ : selStart_ + 1);
      break;
    case VK_HOME:
      SetCaretPos({0, caret.Y});
      break;
    case VK_END:
      // A column far beyond any real line, which PosToOffset cuts to the line's length.
      SetCaretPos({1 << 30, caret.Y});
      break;
    case VK_UP:
      // The column is not remembered across moves: passing through a shorter line cuts it for
      // good.
      if (caret.Y > 0) SetCaretPos({caret.X, caret.Y - 1});
      break;
    case VK_DOWN:
      if (caret.Y + 1 < lines_->GetCount()) SetCaretPos({caret.X, caret.Y + 1});
      break;
    case VK_DELETE:
      if (readOnly_) break;
      // With no selection, Delete removes the next character, which joins two lines if it is a
      // break. At the end of the text the range is clamped to nothing.
      if (selLength_ > 0)
        ClearSelection();
      else
        ReplaceRange(selStart_, 1, "");
      break;
    case 'A':
      if (ctrl) SelectAll();
      break;
    case 'C':
      if (ctrl) CopyToClipboard();
      break;
    case 'X':
      if (ctrl) CutToClipboard();
      break;
    case 'V':
      if (ctrl) PasteFromClipboard();
      break;
    default:
      break;
  }
}

void TCustomMemo::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
  if (key == 0 || readOnly_) return;
  // Unsigned, so that bytes from 0x80 up count as printable instead of as negative values.
  const auto c = static_cast<unsigned char>(key);
  if (c == VK_BACK) {
    // Without the check for a start above 0, offset -1 would be clamped to 0 and Backspace at the
    // start would delete the first character.
    if (selLength_ > 0)
      ClearSelection();
    else if (selStart_ > 0)
      ReplaceRange(selStart_ - 1, 1, "");
  } else if (c == '\r') {
    if (wantReturns_) ReplaceRange(selStart_, selLength_, "\n");
  } else if (c == '\t') {
    if (wantTabs_) ReplaceRange(selStart_, selLength_, "\t");
  } else if (c >= 0x20 && c != 0x7F) {
    ReplaceRange(selStart_, selLength_, std::string(1, key));
  }
}

void TCustomMemo::KeyUp(unsigned short& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TCustomMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  // Runs after the event, so an OnMouseDown handler still sees the previous caret.
  if (button == mbLeft) SetCaretPos({x, y});
}

void TCustomMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  if (button == mbLeft) {
    Click();
  } else if (button == mbRight) {
    bool handled = false;
    DoContextPopup({x, y}, handled);
  }
}

void TCustomMemo::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TCustomMemo::DoContextPopup(TPoint mousePos, bool& handled) {
  if (OnContextPopup) OnContextPopup(this, mousePos, handled);
}

void TCustomMemo::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace smskit
