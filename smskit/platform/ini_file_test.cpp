#include "smskit/platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "smskit/platform/exceptions.h"
#include "smskit/platform/string_list.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

namespace fs = std::filesystem;
using Keys = std::vector<std::string>;

// gtest builds a new fixture object for each test, so each one starts with its own directory
// object and can list its files without seeing another test's.
class IniFileTest : public ::testing::Test {
 protected:

  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // The temporary stream is closed at the end of the statement, so the text is on disk when this
  // returns. Binary mode keeps line breaks exactly as given.
  static void Spill(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Sorted because directory_iterator yields entries in no specified order, while the tests
  // compare against a fixed list.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TScratchDir dir{"smskit-ini"};
};

TEST_F(IniFileTest, RoundTripThroughTheFile) {
  const std::string file = Path("app.ini");
  {
    TMemIniFile ini(file);
    EXPECT_TRUE(ini.ReadSections().empty());
    ini.WriteString("Port", "Device", "/dev/ttyUSB0");
    ini.WriteInteger("Port", "Baud", 115200);
    ini.WriteBool("Port", "Lock", true);
    ini.WriteString("Centre", "Host", "smsc.example.net");
    ini.WriteInteger("Centre", "Retries", -3);
    ini.WriteString("port", "DEVICE", "/dev/ttyS1");  // same section and key, other case
    EXPECT_FALSE(fs::exists(file));                   // nothing touches the file before UpdateFile
    ini.UpdateFile();
  }
  // The later write as "port"/"DEVICE" changed the value in place: Device keeps its first position
  // and the spelling it was created with.
  EXPECT_EQ(test::ReadFile(file),
            "[Port]\nDevice=/dev/ttyS1\nBaud=115200\nLock=1\n\n"
            "[Centre]\nHost=smsc.example.net\nRetries=-3\n");

  TMemIniFile back(file);
  EXPECT_EQ(back.GetFileName(), file);
  EXPECT_EQ(back.ReadSections(), (Keys{"Port", "Centre"}));
  EXPECT_EQ(back.ReadSection("PORT"), (Keys{"Device", "Baud", "Lock"}));
  EXPECT_EQ(back.ReadString("port", "device", ""), "/dev/ttyS1");
  EXPECT_EQ(back.ReadInteger("Port", "Baud", 0), 115200);
  EXPECT_TRUE(back.ReadBool("Port", "Lock", false));
  EXPECT_EQ(back.ReadInteger("Centre", "Retries", 0), -3);
  EXPECT_EQ(back.ReadString("Centre", "Missing", "dflt"), "dflt");
  EXPECT_EQ(back.ReadString("Missing", "Host", "dflt"), "dflt");
  EXPECT_EQ(Files(), (Keys{"app.ini"}));  // no temporary file left behind

  TStringList list;
  // A leftover entry, which would show up in the next comparison if the list were not cleared
  // first.
  list.Add("stale");
  back.ReadSectionValues("centre", list);
  EXPECT_EQ(list.GetText(), "Host=smsc.example.net\nRetries=-3\n");
  EXPECT_EQ(list.GetValue("retries"), "-3");
  back.ReadSections(list);
  EXPECT_EQ(list.GetText(), "Port\nCentre\n");
}

TEST_F(IniFileTest, HandEditedFileKeepsCommentsAndLayout) {
  TMemIniFile ini("");
  // Mixes CR LF and LF endings, and repeats both a section (in another case) and a key, to show
  // how the parser folds them together.
  ini.SetText(
      "; written by hand\r\n"
      "[Main]\r\n"
      "  Name = Value with  blanks  \r\n"
      "# a comment = not an entry\r\n"
      "junk line\r\n"
      "=no name\r\n"
      "\r\n"
      "[ Other ]\n"
      "a=1\n"
      "[main]\n"
      "Late=2\n"
      "a=first wins=ok\n"
      "a=second\n");
  // The second header, [main], opens no new section; its lines join those of Main. The repeated
  // key "a" is listed once.
  EXPECT_EQ(ini.ReadSections(), (Keys{"Main", "Other"}));
  EXPECT_EQ(ini.ReadSection("Main"), (Keys{"Name", "Late", "a"}));
  EXPECT_EQ(ini.ReadString("MAIN", "name", ""), "Value with  blanks");
  // The first of two equal keys wins, and a line is split at its first "=", so the value may
  // itself contain "=".
  EXPECT_EQ(ini.ReadString("Main", "a", ""), "first wins=ok");
  EXPECT_FALSE(ini.ValueExists("Main", "# a comment"));

  ini.WriteString("Main", "Added", "x");
  // The blank line stays where it was read, which is now between "=no name" and the merged "Late".
  // Both "a" lines survive the write back even though reading sees just the first.
  EXPECT_EQ(ini.GetText(),
            "; written by hand\n"
            "[Main]\n"
            "Name=Value with  blanks\n"
            "# a comment = not an entry\n"
            "junk line\n"
            "=no name\n"
            "\n"
            "Late=2\n"
            "a=first wins=ok\n"
            "a=second\n"
            "Added=x\n"
            "[Other]\n"
            "a=1\n");
}

TEST_F(IniFileTest, NewKeyGoesBeforeTheBlankLinesOfItsSection) {
  TMemIniFile ini("");
  ini.SetText("[A]\nx=1\n\n\n[B]\ny=2\n");
  ini.WriteString("A", "z", "3");
  ini.WriteString("C", "w", "4");  // a new section is parted by one blank line
  ini.WriteString("B", "v", "5");
  EXPECT_EQ(ini.GetText(), "[A]\nx=1\nz=3\n\n\n[B]\ny=2\nv=5\n\n[C]\nw=4\n");
}

TEST_F(IniFileTest, IntegerAndBooleanValues) {
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF reads as -1, whereas decimal 2147483648 is one
  // above the largest int32 and falls back to the default. A sign goes before the hexadecimal
  // prefix: -$10 is -16, but $-1 is rejected.
  struct Case {
    const char* text;
    std::int32_t asInt;  // with default 99
    int asBool;          // with default false: 0/1
  } cases[] = {
      {"42", 42, 1},      {" -7 ", -7, 1},      {"+5", 5, 1},       {"0", 0, 0},
      {"$FF", 255, 1},    {"0x1f", 31, 1},      {"-$10", -16, 1},   {"$FFFFFFFF", -1, 1},
      {"2147483648", 99, 0},                    {"12x", 99, 0},     {"", 99, 0},
      {"$", 99, 0},       {"0x", 99, 0},        {"--1", 99, 0},     {"$-1", 99, 0},
      {"true", 99, 1},    {"FALSE", 99, 0},     {"yes", 99, 0},
  };
  TMemIniFile ini("");
  for (const auto& c : cases) {
    ini.WriteString("S", "k", c.text);
    // EXPECT lets the loop go on after a failure, so the text is printed to tell which row failed.
    EXPECT_EQ(ini.ReadInteger("S", "k", 99), c.asInt) << '"' << c.text << '"';
    EXPECT_EQ(ini.ReadBool("S", "k", false), c.asBool != 0) << '"' << c.text << '"';
  }
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
  ini.WriteBool("S", "b", false);
  EXPECT_EQ(ini.ReadString("S", "b", ""), "0");
}

TEST_F(IniFileTest, EraseDeleteAndExistence) {
  TMemIniFile ini("");
  ini.SetText("[A]\nx=1\ny=2\n[B]\nz=3\n");
  EXPECT_TRUE(ini.SectionExists("a"));
  EXPECT_TRUE(ini.ValueExists("A", "Y"));
  ini.DeleteKey("a", "X");
  // Deleting a key or section that does not exist must be a quiet no-op.
  ini.DeleteKey("A", "nothing");
  ini.DeleteKey("Nowhere", "x");
  EXPECT_EQ(ini.ReadSection("A"), (Keys{"y"}));
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  ini.EraseSection("b");
  ini.EraseSection("Nowhere");
  EXPECT_EQ(ini.ReadSections(), (Keys{"A"}));
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_TRUE(ini.ReadSection("B").empty());
  ini.Clear();
  EXPECT_EQ(ini.GetText(), "");
}

TEST_F(IniFileTest, WrittenLineBreaksCannotAddEntriesOrSections) {
  TMemIniFile ini("");
  ini.WriteString("S", "name", "v\n[Evil]\ninjected=1");
  ini.WriteString("T\r\n[U]", "k\nj", "v");
  // The text is parsed again by a second object, because a stray line break would turn into an
  // entry or section only on reading.
  TMemIniFile back("");
  back.SetText(ini.GetText());
  // CR and LF are replaced one by one, hence two blanks in "T  [U]". Its header is written as [T
  // [U]], so the name must run up to the last bracket.
  EXPECT_EQ(back.ReadSections(), (Keys{"S", "T  [U]"}));
  EXPECT_EQ(back.ReadSection("S"), (Keys{"name"}));
  EXPECT_EQ(back.ReadString("S", "name", ""), "v [Evil] injected=1");
  EXPECT_EQ(back.ReadSection("T  [U]"), (Keys{"k j"}));
}

TEST_F(IniFileTest, UpdateFileReplacesTheFileWhole) {
  const std::string file = Path("keep.ini");
  Spill(file, "[Old]\na=1\n");
  // A mode that a newly created file would not usually get, so the check below notices if the
  // replacement loses it.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  TMemIniFile ini(file);
  ini.WriteString("Old", "b", "2");
  ini.UpdateFile();
  EXPECT_EQ(test::ReadFile(file), "[Old]\na=1\nb=2\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // Through a link, the file it points at is replaced and the link stays.
  const std::string link = Path("link.ini");
  // The relative target is resolved from the link's own directory. Renaming a new file onto the
  // link's path would replace the link itself, so UpdateFile has to work on the target.
  fs::create_symlink("keep.ini", link);
  TMemIniFile viaLink(link);
  viaLink.WriteString("Old", "c", "3");
  viaLink.UpdateFile();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFile(file), "[Old]\na=1\nb=2\nc=3\n");
  EXPECT_EQ(Files(), (Keys{"keep.ini", "link.ini"}));
}

TEST_F(IniFileTest, FileErrors) {
  TMemIniFile nowhere(Path("no/such/dir/x.ini"));  // a missing file reads as empty
  EXPECT_TRUE(nowhere.ReadSections().empty());
  nowhere.WriteString("S", "k", "v");
  // The new file is created next to the old one, which cannot work in a directory that does not
  // exist.
  EXPECT_THROW(nowhere.UpdateFile(), EFCreateError);
  EXPECT_THROW(TMemIniFile("").UpdateFile(), EFCreateError);
  EXPECT_THROW(TMemIniFile{dir.String()}, EFOpenError);  // a directory cannot be read
  EXPECT_TRUE(Files().empty());
}

TEST_F(IniFileTest, RenameWithAndWithoutReload) {
  Spill(Path("a.ini"), "[A]\nx=1\n");
  Spill(Path("b.ini"), "[B]\ny=2\n");
  TMemIniFile ini(Path("a.ini"));
  // Without reload the entries from a.ini stay in memory, and the next UpdateFile writes them
  // under the new name.
  ini.Rename(Path("c.ini"), false);
  EXPECT_EQ(ini.GetFileName(), Path("c.ini"));
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
  ini.UpdateFile();
  EXPECT_EQ(test::ReadFile(Path("c.ini")), "[A]\nx=1\n");
  ini.Rename(Path("b.ini"), true);
  EXPECT_EQ(ini.ReadSections(), (Keys{"B"}));
  // Reloading from a missing file still discards the old content, so section B must not linger.
  ini.Rename(Path("missing.ini"), true);
  EXPECT_TRUE(ini.ReadSections().empty());
}

}  // namespace
}  // namespace smskit
