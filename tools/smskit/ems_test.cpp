#include "tools/smskit/ems.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "testing/test_support.h"
#include "tools/smskit/pdu_split.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The SMS-DELIVERs a receiver gets for our SMS-SUBMIT PDUs.
std::vector<std::string> Delivered(const std::vector<std::string>& submitPDUs) {
  std::vector<std::string> out;
  for (const std::string& hex : submitPDUs) {
    std::unique_ptr<TSMS2> s = TSMS2::CreateSMS(nullptr, hex, sdToNetwork);
    TSMSDeliver d;
    d.OA = "+4917099";
    d.DCS = s->DCS;
    d.UD = s->UD;
    d.SetPDUTypeBit(kBitUDHI, s->HasUDH());
    out.push_back(d.GetPDU());
  }
  return out;
}

std::string Join(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += " " + w;
  return s;
}

// Black where (x + 2y) % 5 == 0 or on the border: rows and columns all differ.
TBitmap Pattern(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + 2 * y) % 5 == 0 || x == 0 || y == h - 1) b.SetPixel(x, y, clBlack);
  return b;
}

TEST(EMSTool, LongTextWithObjectsDecodesInAnyOrder) {
  smskit::test::TScratchDir dir("ems-tool");
  WritePNG(dir.File("small.png"), Pattern(16, 16));
  const std::string text(400, 'x');
  const test::TToolRun encode =
      test::RunTool("ems encode --to +4912345 --reference 17 --text " + text + " --picture 300:" + dir.File("small.png") +
                    " --bold 140:30 --sound 350:4");
  ASSERT_EQ(encode.status, 0) << encode.out;
  std::vector<std::string> pdus = Lines(encode.out);
  ASSERT_EQ(pdus.size(), 3u);
  const std::vector<std::string> delivered = Delivered(pdus);
  for (const auto& order : {std::vector<int>{2, 0, 1}, std::vector<int>{1, 2, 0}}) {
    std::vector<std::string> shuffled;
    for (int i : order) shuffled.push_back(delivered[static_cast<std::size_t>(i)]);
    const test::TToolRun decode = test::RunTool("ems decode --json" + Join(shuffled));
    ASSERT_EQ(decode.status, 0) << decode.out;
    const Json j = Json::parse(decode.out);
    EXPECT_EQ(j["text"], text);
    EXPECT_EQ(j["parts"], 3);
    ASSERT_EQ(j["objects"].size(), 3u);
    EXPECT_EQ(j["objects"][0]["kind"], "text format");
    EXPECT_EQ(j["objects"][0]["position"], 140);
    EXPECT_EQ(j["objects"][0]["length"], 30);
    EXPECT_EQ(j["objects"][0]["bold"], true);
    EXPECT_EQ(j["objects"][1]["kind"], "small picture");
    EXPECT_EQ(j["objects"][1]["position"], 300);
    EXPECT_EQ(j["objects"][2]["kind"], "predefined sound");
    EXPECT_EQ(j["objects"][2]["position"], 350);
  }
  // Our own submits read with --direction out; the readable form names each object.
  const test::TToolRun out = test::RunTool("ems decode --direction out" + Join(pdus));
  ASSERT_EQ(out.status, 0);
  EXPECT_NE(out.out.find("small picture at 300, 33 octets, 16x16"), std::string::npos) << out.out;
  EXPECT_NE(out.out.find("text format at 140, 4 octets, 30 characters, bold"), std::string::npos) << out.out;
}

TEST(EMSTool, PicturesAndAnimationsComeBackAsTheirPNGs) {
  smskit::test::TScratchDir dir("ems-png");
  struct Case {
    const char* option;
    int w, h;
    int decodedWidth;  // a variable picture comes back in whole octets
  } cases[] = {{"--picture 0:", 16, 16, 16}, {"--picture 1:", 32, 32, 32}, {"--picture 2:", 20, 5, 24},
               {"--animation 3:", 64, 16, 64}, {"--animation 4:", 32, 8, 32}};
  std::string args = "ems encode --to 123 --text abcdef";
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = dir.File("in" + std::to_string(n++) + ".png");
    WritePNG(file, Pattern(c.w, c.h));
    args += std::string(" ") + c.option + file;
  }
  const test::TToolRun encode = test::RunTool(args);
  ASSERT_EQ(encode.status, 0);
  const test::TToolRun decode =
      test::RunTool("ems decode --direction out --json --png " + dir.File("out") + Join(Lines(encode.out)));
  ASSERT_EQ(decode.status, 0) << decode.out;
  const Json j = Json::parse(decode.out);
  ASSERT_EQ(j["objects"].size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.option);
    const TBitmap back = ReadPNG(j["objects"][i]["png"].get<std::string>());
    const TBitmap in = Pattern(c.w, c.h);
    ASSERT_EQ(back.GetWidth(), c.decodedWidth);
    ASSERT_EQ(back.GetHeight(), c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.decodedWidth; ++x)
        ASSERT_EQ(back.GetPixel(x, y), x < c.w ? in.GetPixel(x, y) : clWhite) << x << "," << y;
  }
}

// A file of `text` in a scratch directory, for the tool's standard input.
std::string InputFile(const smskit::test::TScratchDir& dir, const std::string& name, const std::string& text) {
  std::ofstream(dir.File(name)) << text;
  return dir.File(name);
}

TEST(EMSTool, JSONInputGivesTheSameSubmits) {
  smskit::test::TScratchDir dir("ems-json");
  const test::TToolRun options =
      test::RunTool("ems encode --to 123 --reference 5 --text Hello --bold 0:5 --color 1:2:3:4 --animation 5:9");
  const test::TToolRun json = test::RunTool(
      "ems encode < " +
      InputFile(dir, "in.json",
                R"({"to": "123", "reference": 5, "text": "Hello", "bold": "0:5", "color": ["1:2:3:4"], "animation": ["5:9"]})"));
  ASSERT_EQ(options.status, 0);
  ASSERT_EQ(json.status, 0);
  EXPECT_EQ(json.out, options.out);
}

TEST(EMSTool, IMelodyFileTravelsAsAUserDefinedSound) {
  smskit::test::TScratchDir dir("ems-imy");
  const std::string tune =
      InputFile(dir, "tune.imy", "BEGIN:IMELODY\r\nVERSION:1.2\r\nFORMAT:CLASS1.0\r\nMELODY:c2e2g2\r\nEND:IMELODY\r\n");
  const test::TToolRun encode = test::RunTool("ems encode --to 1 --text 'la la la' --imelody 3:" + tune);
  ASSERT_EQ(encode.status, 0);
  const test::TToolRun decode = test::RunTool("ems decode --direction out --json" + Join(Lines(encode.out)));
  ASSERT_EQ(decode.status, 0);
  const Json j = Json::parse(decode.out);
  ASSERT_EQ(j["objects"].size(), 1u);
  EXPECT_EQ(j["objects"][0]["kind"], "user-defined sound");
  EXPECT_EQ(j["objects"][0]["position"], 3);
  EXPECT_NE(j["objects"][0]["imelody"].get<std::string>().find("MELODY:c2e2g2\r\n"), std::string::npos);
  // Not an iMelody record.
  const std::string card = InputFile(dir, "card.vcf", "BEGIN:VCARD\r\nEND:VCARD\r\n");
  const test::TToolRun bad = test::RunTool("ems encode --to 1 --text x --imelody 0:" + card, test::WithErrors);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Bad directory name"), std::string::npos) << bad.out;
}

TEST(EMSTool, BadInputFailsWithItsReason) {
  smskit::test::TScratchDir dir("ems-bad");
  const std::string noText = InputFile(dir, "to.json", R"({"to": 1})");
  const std::string nonsense = InputFile(dir, "nonsense.json", "nonsense");
  const std::string notAMelody = InputFile(dir, "melody.txt", "la la la");
  struct Case {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"ems encode --to 1 --text a --bold 1", 2, "--bold: expected 2 fields"},
      {"ems encode --to 1 --text a --color 0:1:16:0", 2, "--color: not a number from 0 to 15"},
      {"ems encode --to 1 --text a --picture 0:/nonexistent.png", 1, "cannot read the picture /nonexistent.png"},
      {"ems encode --to 1 --text a --animation 0:x", 1, "cannot read the picture x"},
      {"ems encode --to 1 --text a --imelody 0:" + notAMelody, 1, "is not an iMelody text"},
      // Objects and runs stay inside the text: nothing is moved or dropped without a word.
      {"ems encode --to 1 --text hi --sound 3:1", 2, "--sound: not a number from 0 to 2: 3"},
      {"ems encode --to 1 --text hi --bold 1:2", 2, "--bold: not a number from 0 to 1: 2"},
      {"ems encode --to 1 --text hi --bold 5:1", 2, "--bold: not a number from 0 to 2: 5"},
      {"ems encode < " + noText, 1, "to: expected a text"},
      {"ems encode < " + nonsense, 1, "the input is not JSON"},
      {"ems decode 00", 1, "PDU 1 is not an SMS-DELIVER"},
      {"ems decode", 2, "PDU is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::TToolRun r = test::RunTool(c.args, test::WithErrors);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

TEST(EMSTool, JoinShowsTheObjectsOfReceivedMessages) {
  smskit::test::TScratchDir dir("ems-join");
  WritePNG(dir.File("p.png"), Pattern(16, 16));
  const test::TToolRun encode =
      test::RunTool("ems encode --to 1 --reference 3 --text " + std::string(200, 'y') + " --picture 180:" + dir.File("p.png"));
  ASSERT_EQ(encode.status, 0);
  const std::vector<std::string> delivered = Delivered(Lines(encode.out));
  ASSERT_EQ(delivered.size(), 2u);
  const Json j = JoinPDUs({delivered[1], delivered[0]}, false);
  ASSERT_EQ(j["messages"].size(), 1u);
  const Json& m = j["messages"][0];
  ASSERT_TRUE(m.contains("ems")) << m.dump();
  EXPECT_EQ(m["ems"][0]["kind"], "small picture");
  EXPECT_EQ(m["ems"][0]["position"], 180);
  EXPECT_EQ(m["ems"][0]["size"], 33);

  TReassembler watch;
  EXPECT_EQ(watch.Add(static_cast<const TSMSDeliver&>(*TSMS2::CreateSMS(nullptr, delivered[0], sdFromNetwork))),
            TReassembler::rsPending);
  EXPECT_EQ(watch.Add(static_cast<const TSMSDeliver&>(*TSMS2::CreateSMS(nullptr, delivered[1], sdFromNetwork))),
            TReassembler::rsComplete);
  EXPECT_EQ(watch.Result()["ems"], m["ems"]);
  std::ostringstream printed;
  PrintEMSObjects(printed, m);
  EXPECT_EQ(printed.str(), "  small picture at 180, 33 octets, 16x16\n");
}

}  // namespace
}  // namespace smskit::tool
