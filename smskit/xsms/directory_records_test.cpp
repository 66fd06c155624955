#include "smskit/xsms/directory_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/xsms/mime_directory.h"
#include "testing/error_text.h"

namespace smskit {
namespace directory_records_test {

using test::GSMErrorOf;

std::vector<std::string> Entries(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
  return out;
}

TEST(DirectoryRecords, NewCardAndCalendarEncodeTheirFrame) {
  EXPECT_EQ(TSMvCard().GetData(), "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n");
  EXPECT_EQ(TSMvCalendar().GetData(), "BEGIN:VCALENDAR\r\nVERSION:2.1\r\nEND:VCALENDAR\r\n");
}

TEST(DirectoryRecords, ReadsEntriesWithTheirParameters) {
  TSMvCard card;
  card.SetData("BEGIN:VCARD\r\nN:Doe;John\r\nTEL;TYPE=CELL;PREF:+123\r\nNOTE;;X; ;Y :a:b\r\nEND:VCARD\r\n");
  const TDirectoryRecords& r = card.Records;
  EXPECT_EQ(Entries(r), (std::vector<std::string>{"N=Doe;John", "TEL=+123", "NOTE=a:b"}));
  EXPECT_EQ(Entries(*r.GetParams(0)), std::vector<std::string>{});
  EXPECT_EQ(Entries(*r.GetParamsOf("tel")), (std::vector<std::string>{"TYPE=CELL", "PREF"}));
  EXPECT_EQ(Entries(*r.GetParamsOf("NOTE")), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(r.GetParamsOf("EMAIL"), nullptr);
  // Written back with the parameters in place.
  EXPECT_EQ(card.GetData(), "BEGIN:VCARD\r\nN:Doe;John\r\nTEL;TYPE=CELL;PREF:+123\r\nNOTE;X;Y:a:b\r\nEND:VCARD\r\n");
}

TEST(DirectoryRecords, KindLinesAndTheirErrors) {
  struct TCase {
    const char* name;
    const char* preset;  // Kind before reading
    std::string text;
    const char* error;   // "no error" when it reads
    const char* kind;    // Kind after reading
  };
  const TCase cases[] = {
      {"lower case", "VCARD", "begin:vcard\r\nN:x\r\nend:vcard\r\n", "no error", "VCARD"},
      {"any kind when none is preset", "", "BEGIN: imelody \nMELODY:c\nEND:IMELODY\n", "no error", "IMELODY"},
      {"other kind than preset", "VCARD", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "Bad directory name", "VCARD"},
      {"one line", "", "BEGIN:VCARD", "Bad format", ""},
      {"no BEGIN line", "", "N:x\r\nEND:VCARD\r\n", "Bad format", ""},
      {"no END line", "VCARD", "BEGIN:VCARD\r\nN:x\r\n", "Bad format", "VCARD"},
      {"END of another kind only", "", "BEGIN:VCARD\r\nN:x\r\nEND:VCALENDAR\r\n", "Bad format", "VCARD"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDirectoryRecords r;
    r.SetKind(c.preset);
    EXPECT_EQ(GSMErrorOf([&] { r.SetData(c.text); }), c.error);
    EXPECT_EQ(r.GetKind(), c.kind);
  }
}

TEST(DirectoryRecords, NestedPartsStayEntriesUntilTheirOwnEnd) {
  TSMvCalendar cal;
  cal.SetData(
      "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Meet\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
      "N:after the end\r\n");
  EXPECT_EQ(Entries(cal.Records),
            (std::vector<std::string>{"VERSION=1.0", "BEGIN=VEVENT", "SUMMARY=Meet", "END=VEVENT"}));
}

TEST(DirectoryRecords, FoldsAndUnfolds) {
  TDirectoryRecords r;
  r.SetKind("VCARD");
  r.Add("NOTE=" + std::string(20, 'x'));  // "NOTE:" + 20 = 25 characters
  r.Add("N=short");
  r.SetFoldingLength(10);
  const std::string text = r.GetData();
  EXPECT_EQ(text, "BEGIN:VCARD\r\nNOTE:xxxxx\r\n xxxxxxxxxx\r\n xxxxx\r\nN:short\r\nEND:VCARD\r\n");
  r.SetData(text);
  EXPECT_EQ(Entries(r), (std::vector<std::string>{"NOTE=" + std::string(20, 'x'), "N=short"}));
  // A line of exactly the folding length is not folded at its end; a tab continues a line too.
  r.Clear();
  r.Add("N=abcdefgh");
  EXPECT_EQ(r.GetData(), "BEGIN:VCARD\r\nN:abcdefgh\r\nEND:VCARD\r\n");
  r.SetData("BEGIN:VCARD\r\nN:ab\r\n\tcd\r\n  ef\r\nEND:VCARD\r\n");
  EXPECT_EQ(Entries(r), std::vector<std::string>{"N=abcd ef"});
}

TEST(DirectoryRecords, RefusesEntriesThatWouldBreakTheRecord) {
  const char* entries[] = {"NOTE=two\r\nlines", "NOTE=a\nb", "END=vcard ", "N;X\rY=v"};
  for (const char* entry : entries) {
    SCOPED_TRACE(entry);
    TSMvCard card;
    card.Records.Add(entry);
    EXPECT_NE(GSMErrorOf([&] { card.GetData(); }), "no error");
  }
  TSMvCard card;
  card.Records.Add("END=VEVENT");  // another kind's END is an ordinary line
  card.Records.GetParams(0)->Add("X\nY");
  EXPECT_NE(GSMErrorOf([&] { card.GetData(); }), "no error");
}

}  // namespace directory_records_test
}  // namespace smskit
