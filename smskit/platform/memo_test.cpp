/*
 * Drives the memo as a front end would, by keys and mouse input, and checks the resulting text,
 * selection and events. The clipboard is shared by the process, so tests that depend on its
 * content first set it or fill it by a cut. A small subclass shows how overriding the protected
 * handlers can filter input without losing the events.
 */
#include "smskit/platform/memo.h"

#include <gtest/gtest.h>

#include <cctype>

namespace smskit {
namespace {

// Each character as the key that gives it (a letter's key is its upper-case code).
void Type(TCustomMemo& memo, const std::string& keys) {
  // Sends both a key code and a character, so each one passes through KeyDown and KeyPress as real
  // typing does.
  for (char c : keys) {
    unsigned short key = c == '\b' ? VK_BACK : c == '\r' ? VK_RETURN : static_cast<unsigned short>(std::toupper(c));
    memo.SendKey(key, {}, c);
  }
}

TEST(Memo, OffsetsCountEveryLineBreakAsOneCharacter) {
  TCustomMemo memo;
  memo.SetText("ab\r\n\ncde\n");
  ASSERT_EQ(memo.GetLines().GetCount(), 3);
  EXPECT_EQ(memo.GetText(), "ab\n\ncde");
  EXPECT_EQ(memo.GetTextLength(), 7);
  // Converting back gives the clamped point, so "back" differs from "pos" where the input lies
  // outside the text: (9, 0) becomes offset 2 and returns as (2, 0).
  struct Case {
    TPoint pos;
    int offset;
    TPoint back;
  } cases[] = {
      {{0, 0}, 0, {0, 0}},   {{2, 0}, 2, {2, 0}},   {{9, 0}, 2, {2, 0}},  // past the end of a line
      {{0, 1}, 3, {0, 1}},   {{1, 2}, 5, {1, 2}},   {{3, 2}, 7, {3, 2}},
      {{0, 3}, 7, {3, 2}},                                                 // past the last line
      {{-4, -1}, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(memo.PosToOffset(c.pos), c.offset) << c.pos.X << "," << c.pos.Y;
    EXPECT_EQ(memo.OffsetToPos(c.offset), c.back) << c.offset;
  }
  memo.SetSelStart(4);
  // Only 3 of the 7 characters lie after offset 4, so the length is cut to 3.
  memo.SetSelLength(100);
  EXPECT_EQ(memo.GetSelLength(), 3);
  EXPECT_EQ(memo.GetSelText(), "cde");
  EXPECT_EQ(memo.GetCaretPos(), (TPoint{3, 2}));
  // Leaves "ab\n", 3 characters long, so the start moves from 4 back to 3 and nothing stays
  // selected.
  memo.GetLines().Delete(2);  // selection follows the text
  EXPECT_EQ(memo.GetSelStart(), 3);
  EXPECT_EQ(memo.GetSelLength(), 0);
}

TEST(Memo, TypingEditsAtTheCaret) {
  TCustomMemo memo;
  Type(memo, "helo\rworld");
  EXPECT_EQ(memo.GetText(), "helo\nworld");
  // Puts the caret between "hel" and "o".
  memo.SetCaretPos({3, 0});
  Type(memo, "l");
  EXPECT_EQ(memo.GetLines().Get(0), "hello");
  memo.SendKey(VK_END);
  memo.SendKey(VK_DELETE);  // joins the lines
  EXPECT_EQ(memo.GetText(), "helloworld");
  // The first Backspace removes the blank just typed, the second the "o" before it.
  Type(memo, " \b\b");
  EXPECT_EQ(memo.GetText(), "hellworld");
  memo.SendKey('A', {ssCtrl});
  memo.SendKey('X', {ssCtrl});
  EXPECT_EQ(memo.GetText(), "");
  EXPECT_EQ(GetClipboardText(), "hellworld");
  // Each paste leaves the caret behind the pasted text, so the second adds to the first instead of
  // replacing it.
  memo.SendKey('V', {ssCtrl});
  memo.SendKey('V', {ssCtrl});
  EXPECT_EQ(memo.GetText(), "hellworldhellworld");
  Type(memo, "\r");
  EXPECT_EQ(memo.GetLines().GetCount(), 2);  // a new, empty line to type on
  EXPECT_EQ(memo.GetCaretPos(), (TPoint{0, 1}));
  memo.SetWantReturns(false);
  // Tabs are not wanted by default, so with returns switched off as well neither key changes the
  // text: 18 characters plus the earlier break make 19.
  Type(memo, "\r\t");
  EXPECT_EQ(memo.GetLines().GetCount(), 2);
  EXPECT_EQ(memo.GetTextLength(), 19);
}

TEST(Memo, ReadOnlyRefusesUserEditsButNotProgramChanges) {
  TCustomMemo memo;
  memo.SetText("log");
  memo.SetReadOnly(true);
  SetClipboardText("pasted");
  memo.SelectAll();
  memo.SendKey('C', {ssCtrl});
  EXPECT_EQ(GetClipboardText(), "log");  // copying is allowed
  memo.SendKey('V', {ssCtrl});
  memo.SendKey('X', {ssCtrl});
  memo.SendKey(VK_DELETE);
  Type(memo, "x\b\r");
  EXPECT_EQ(memo.GetText(), "log");
  // Everything is still selected, so Left goes to the start of the selection, offset 0, rather
  // than one step left.
  memo.SendKey(VK_LEFT);  // moving is allowed
  EXPECT_EQ(memo.GetCaretPos(), (TPoint{0, 0}));
  memo.AppendText("\r\nline 2");
  EXPECT_EQ(memo.GetText(), "log\nline 2");
  EXPECT_EQ(memo.GetCaretPos(), (TPoint{6, 1}));
}

// A control that lets the user look but not edit, and swallows the editing keys.
class TViewer : public TCustomMemo {
 public:
  // Filled by the test's popup handler with the read-only state it finds during the call.
  bool ReadOnlyInPopup = false;

 protected:
  void KeyDown(unsigned short& key, TShiftState shift) override {
    // The caller's own setting is put back afterwards, so the viewer is read-only just while the
    // base class handles the key.
    bool saved = GetReadOnly();
    SetReadOnly(true);
    TCustomMemo::KeyDown(key, shift);
    SetReadOnly(saved);
    // Cleared after the base call, so OnKeyDown has already seen the key, while SendKey then drops
    // its character.
    if ((shift.Contains(ssCtrl) && (key == 'V' || key == 'X')) || (key == VK_DELETE && shift.Empty())) key = 0;
  }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    // The click and popup handlers run inside the base call and therefore see the memo as
    // read-only.
    bool saved = GetReadOnly();
    SetReadOnly(true);
    TCustomMemo::MouseUp(button, shift, x, y);
    SetReadOnly(saved);
  }
};

TEST(Memo, KeyAndMouseHooks) {
  TViewer viewer;
  viewer.SetText("abc");
  SetClipboardText("zz");
  viewer.SelectAll();
  std::vector<std::string> seen;
  viewer.OnKeyDown = [&](TObject* sender, unsigned short& key, TShiftState) {
    EXPECT_EQ(sender, &viewer);
    seen.push_back("down " + std::to_string(key));
  };
  viewer.OnKeyPress = [&](TObject*, char& key) {
    seen.push_back(std::string("press ") + key);
    // Recorded before it is cleared, so "press q" appears in the log although the selected text is
    // not replaced.
    if (key == 'q') key = 0;  // swallowed
  };
  viewer.OnKeyUp = [&](TObject*, unsigned short& key, TShiftState) { seen.push_back("up " + std::to_string(key)); };
  viewer.SendKey('V', {ssCtrl}, 0x16);  // cleared by KeyDown: no character follows
  viewer.SendKey(VK_DELETE);
  EXPECT_EQ(viewer.GetText(), "abc");
  viewer.SendKey('Q', {}, 'q');
  EXPECT_EQ(viewer.GetText(), "abc");
  // Key V still gets its "up 86" after KeyDown cleared it, because KeyUp receives the code
  // originally pressed.
  EXPECT_EQ(seen, (std::vector<std::string>{"down 86", "up 86", "down 46", "up 46", "down 81", "press q", "up 81"}));

  int clicks = 0;
  // Starts at a point the test never clicks, so an event that failed to arrive cannot pass
  // unnoticed.
  TPoint popupAt{-1, -1};
  viewer.OnClick = [&](TObject*) { ++clicks; };
  viewer.OnContextPopup = [&](TObject*, TPoint pos, bool&) {
    popupAt = pos;
    viewer.ReadOnlyInPopup = viewer.GetReadOnly();
  };
  viewer.SendMouseDown(mbLeft, {ssLeft}, 1, 0);
  EXPECT_EQ(viewer.GetCaretPos(), (TPoint{1, 0}));
  // The press moved the caret; the click is counted on release.
  viewer.SendMouseUp(mbLeft, {}, 1, 0);
  EXPECT_EQ(clicks, 1);
  viewer.SendMouseUp(mbRight, {}, 2, 0);
  EXPECT_EQ(popupAt, (TPoint{2, 0}));
  EXPECT_TRUE(viewer.ReadOnlyInPopup);
  EXPECT_FALSE(viewer.GetReadOnly());
}

TEST(Memo, ChangesAreReportedOncePerBatch) {
  TCustomMemo memo;
  int changes = 0;
  memo.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &memo);
    ++changes;
  };
  memo.BeginUpdate();
  for (int i = 0; i < 5; ++i) memo.GetLines().Add("line");
  memo.GetLines().Delete(0);
  EXPECT_EQ(changes, 0);
  memo.EndUpdate();
  EXPECT_EQ(changes, 1);
  // Rebuilding the lines takes several list changes, but they share one update and so count as
  // one.
  memo.AppendText("x");
  EXPECT_EQ(changes, 2);
  memo.SendKey(VK_DELETE);  // nothing after the caret: no change
  EXPECT_EQ(changes, 2);
  memo.Clear();
  EXPECT_EQ(changes, 3);
  // The caret stood at the end of the text; clamping to the now empty text brings it to 0.
  EXPECT_EQ(memo.GetSelStart(), 0);
}

}  // namespace
}  // namespace smskit
