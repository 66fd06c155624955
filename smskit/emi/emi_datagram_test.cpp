/*
 * Tests datagrams in both directions against literal texts: building, field splitting, the frame
 * checks and the cutting of a byte stream. Framed adds STX and ETX to an expected text, and Cut
 * runs chunks through one cutter and flattens its pieces into strings that are easy to compare.
 */
#include "smskit/emi/emi_datagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/emi/emi_messages.h"
#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

std::string Framed(const std::string& inner) { return std::string(1, kSTX) + inner + std::string(1, kETX); }

TEST(EMIDatagram, AcknowledgementOfOperation52WithTRN07) {
  EXPECT_EQ(EMIDatagram(7, true, 52, "A//"), Framed("07/00020/R/52/A///9C"));
  // LEN counts TRN through the checksum; a TRN above 99 takes the digits it needs.
  EXPECT_EQ(EMIBody(123, false, 31, "x/0539"), "123/00023/O/31/x/0539/");
  // The 18 bytes add up to 924, which is 3 * 256 + 156, and 156 is 9C in hexadecimal.
  EXPECT_EQ(CalcCheckSum("07/00020/R/52/A///"), 0x9C);
}

TEST(EMIDatagram, FieldRoutines) {
  EXPECT_EQ(DataFieldCount(""), 1);
  EXPECT_EQ(DataFieldCount("A//"), 3);
  EXPECT_EQ(DataFieldCount("a/b/"), 3);  // the trailing "/" counts an empty last field
  EXPECT_EQ(DataFieldStr("a/bc/d", 0), "a");
  EXPECT_EQ(DataFieldStr("a/bc/d", 1), "bc");
  EXPECT_EQ(DataFieldStr("a/bc/d", 2), "d");
  EXPECT_EQ(DataFieldStr("a/bc/d", 3), "");
  EXPECT_EQ(DataFieldStr("a/bc/d", -1), "");
  EXPECT_EQ(ArrayToData({}), "");
  EXPECT_EQ(ArrayToData({"A", "", ""}), "A//");
  const TVariant v = DataToVariant("x//z");
  ASSERT_EQ(v.GetHighBound(), 2);
  EXPECT_EQ(v[2].AsString(), "z");
  EXPECT_EQ(v[1].AsString(), "");

  // The data itself contains "/", so this shows that everything after OT is kept together, the
  // final "/" included.
  const TEMICommand c = SplitRxCommand("05/00045/R/51/A//0612345:020103142311/");
  EXPECT_EQ(c.TRN, 5);
  EXPECT_EQ(c.OT, 51);
  EXPECT_TRUE(c.Result);
  EXPECT_EQ(c.Data, "A//0612345:020103142311/");
  EXPECT_THROW(SplitRxCommand("xx/00017/O/52/"), EConvertError);
}

TEST(EMIDatagram, ReceivedFramesAreCheckedForFormatLengthAndChecksum) {
  const std::string good = "07/00020/R/52/A///9C";
  // The checks run in the order format, length, checksum, and each case reports the first that
  // fails. The 16-character frame carries a LEN that agrees with its size, so it is the minimum
  // length that rejects it.
  const struct {
    std::string frame;
    TEMIFrameCheck check;
  } cases[] = {
      {good, efcOK},
      {"07/00020/R/52/A///9c", efcOK},  // either case
      {"07/00020/R/52/A/9C", efcBadLength},    // 18 characters, LEN says 20
      {"0/00016/R/52/A9C", efcBadFormat},     // 16 characters
      {"07/00020/R/52/A///9G", efcBadFormat},  // not hexadecimal
      {"07/0002x/R/52/A///9C", efcBadFormat},  // LEN not a number
      {"07/00030/R/52/A///////////9C", efcBadLength},  // 29 characters
      {"07/00020/R/52/A///9D", efcBadCheckSum},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    std::string text;
    EXPECT_EQ(CheckEMIFrame(c.frame, text), c.check);
    // The text is specified for a sound frame only, so it is not compared for the others.
    if (c.check == efcOK) {
      EXPECT_EQ(text, "07/00020/R/52/A///");
    }
  }
  EXPECT_STREQ(MessageText(EMIFrameCheckMessage(efcBadLength)), "Bad received datagram length");
}

// Every piece the cutter gives for the chunks, frames as their text, notes as "!short"/"!long".
std::vector<std::string> Cut(const std::vector<std::string>& chunks) {
  // A single cutter serves all chunks, so a frame can continue from one chunk into the next; its
  // pieces are drained after each chunk to keep arrival order.
  TEMIDatagramCutter cutter;
  std::vector<std::string> out;
  for (const std::string& chunk : chunks) {
    cutter.Append(chunk);
    TEMIDatagramCutter::TPiece piece;
    while (cutter.Next(piece)) {
      if (piece.Kind == TEMIDatagramCutter::TPiece::pkFrame) out.push_back(piece.Frame.substr(1, piece.Frame.size() - 2));
      else out.push_back(piece.Kind == TEMIDatagramCutter::TPiece::pkCutShort ? "!short" : "!long");
    }
  }
  return out;
}

TEST(EMIDatagram, CutterAssemblesSplitFramesAndDropsNoise) {
  using V = std::vector<std::string>;
  // The literals are split after "\x02" because a hexadecimal escape takes in all hexadecimal
  // digits that follow it, here the "01".
  EXPECT_EQ(Cut({"\x02" "01/0", "0020/R/5", "2/A///9C\x03"}), V({"01/00020/R/52/A///9C"}));
  // The last frame, "c", has no ETX yet and therefore yields no piece.
  EXPECT_EQ(Cut({"\x02" "a\x03\x02" "b\x03\x02" "c"}), V({"a", "b"}));
  // An ETX outside a frame is noise like the other bytes there.
  EXPECT_EQ(Cut({"noise\x03more\x02" "a\x03"}), V({"a"}));
  EXPECT_EQ(Cut({"\x02" "half", "\x02" "whole\x03"}), V({"!short", "whole"}));
  // With the STX already buffered, this many characters exceed the limit by exactly one. The rest
  // of the oversized frame, "tail" and its ETX, is then dropped as noise, and the next STX starts
  // afresh.
  const std::string garbage(TEMIDatagramCutter::kMaxFrame, 'x');
  EXPECT_EQ(Cut({"\x02", garbage, "tail\x03\x02" "next\x03"}), V({"!long", "next"}));

  TEMIDatagramCutter cutter;
  cutter.Append("\x02" "open");
  EXPECT_TRUE(cutter.InFrame());
  cutter.Append("\x03");
  EXPECT_FALSE(cutter.InFrame());
}

}  // namespace
}  // namespace smskit
