// A multi-line text control without a screen: the model of a memo that a front end (or a test)
// drives with key and mouse input and reads back as lines, selection and caret.
//
// The text is its lines joined by line feeds. Positions are character offsets into that text
// (every line but the last counts its length plus one) or (column, line) points; mouse
// coordinates are such points too. Program changes (Lines, SetText, SetSelText, AppendText)
// are always allowed; user editing (typing, Delete, cut, paste) is refused while read-only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "smskit/platform/classes.h"
#include "smskit/platform/set.h"
#include "smskit/platform/string_list.h"

namespace smskit {

// Virtual key codes; letter keys are their upper-case ASCII codes ('V').
inline constexpr unsigned short VK_BACK = 0x08;
inline constexpr unsigned short VK_TAB = 0x09;
inline constexpr unsigned short VK_RETURN = 0x0D;
inline constexpr unsigned short VK_ESCAPE = 0x1B;
inline constexpr unsigned short VK_END = 0x23;
inline constexpr unsigned short VK_HOME = 0x24;
inline constexpr unsigned short VK_LEFT = 0x25;
inline constexpr unsigned short VK_UP = 0x26;
inline constexpr unsigned short VK_RIGHT = 0x27;
inline constexpr unsigned short VK_DOWN = 0x28;
inline constexpr unsigned short VK_INSERT = 0x2D;
inline constexpr unsigned short VK_DELETE = 0x2E;

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The process's clipboard text.
std::string GetClipboardText();
void SetClipboardText(const std::string& text);

class TCustomMemo : public TComponent {
 public:
  explicit TCustomMemo(TComponent* owner = nullptr);
  ~TCustomMemo() override;

  TStrings& GetLines();
  const TStrings& GetLines() const;
  void SetLines(const TStrings& lines) { GetLines().Assign(lines); }
  // Lines batch their change notification (and OnChange) between these.
  void BeginUpdate() { GetLines().BeginUpdate(); }
  void EndUpdate() { GetLines().EndUpdate(); }

  std::string GetText() const;
  // Splits at CR LF, LF or CR; a final line break adds no empty line.
  void SetText(const std::string& text) { GetLines().SetText(text); }
  int GetTextLength() const;
  void Clear() { GetLines().Clear(); }
  // Adds text at the end of the text (a line break in it starts a new line) and puts the caret
  // after it.
  void AppendText(const std::string& text);

  int GetSelStart() const { return selStart_; }
  // Moves the selection start (clamped to the text) and empties the selection.
  void SetSelStart(int value);
  int GetSelLength() const { return selLength_; }
  void SetSelLength(int value);
  std::string GetSelText() const;
  // Replaces the selection and puts the caret after the new text.
  void SetSelText(const std::string& text);
  void SelectAll();
  // The caret sits at the end of the selection. A point past the last line means the end of
  // the text; a column past its line, the end of the line.
  TPoint GetCaretPos() const { return OffsetToPos(selStart_ + selLength_); }
  void SetCaretPos(TPoint pos) { SetSelStart(PosToOffset(pos)); }
  int PosToOffset(TPoint pos) const;
  TPoint OffsetToPos(int offset) const;

  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value) { readOnly_ = value; }
  bool GetWordWrap() const { return wordWrap_; }
  void SetWordWrap(bool value) { wordWrap_ = value; }
  bool GetWantReturns() const { return wantReturns_; }
  void SetWantReturns(bool value) { wantReturns_ = value; }
  bool GetWantTabs() const { return wantTabs_; }
  void SetWantTabs(bool value) { wantTabs_ = value; }

  // User editing: refused while read-only (copying is not editing).
  void ClearSelection();
  void CutToClipboard();
  void CopyToClipboard() const;
  void PasteFromClipboard();

  // User input. A key goes to KeyDown; unless that clears the key, its character `ch` (if any)
  // goes to KeyPress; then the key goes to KeyUp.
  void SendKey(unsigned short key, TShiftState shift = {}, char ch = 0);
  void SendMouseDown(TMouseButton button, TShiftState shift, int x, int y) { MouseDown(button, shift, x, y); }
  void SendMouseUp(TMouseButton button, TShiftState shift, int x, int y) { MouseUp(button, shift, x, y); }
  void SendMouseMove(TShiftState shift, int x, int y) { MouseMove(shift, x, y); }

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TContextPopupEvent OnContextPopup;

 protected:
  // Raise the event, then do the control's own handling: caret keys, Ctrl+A/C/X/V, Delete.
  virtual void KeyDown(unsigned short& key, TShiftState shift);
  // Raises OnKeyPress, then types the character: Backspace, Return (with WantReturns), Tab
  // (with WantTabs) and printable characters.
  virtual void KeyPress(char& key);
  virtual void KeyUp(unsigned short& key, TShiftState shift);
  // The left button places the caret; releasing it clicks; releasing the right one asks for
  // the context menu.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void DoContextPopup(TPoint mousePos, bool& handled);
  virtual void Click();
  // The text changed; raises OnChange.
  virtual void Change();

 private:
  class TMemoLines;
  void LinesChanged();
  void ReplaceRange(int start, int length, std::string text);

  std::unique_ptr<TMemoLines> lines_;
  int selStart_ = 0;
  int selLength_ = 0;
  bool readOnly_ = false;
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
};

}  // namespace smskit
