/*
 * Runs the smskit tool end to end and checks smart messaging content on its way through encoding,
 * PDUs and decoding. The SmTool tests feed the output of `sm encode` back to `sm decode` and
 * compare pixels, text and records, then try bad input. DeliveredContent turns the submits of some
 * content into the delivers a receiver would get, which the `pdu join` and `watch` tests use with
 * the logo of TestLogo. The watch test needs two simulated modems: one stores what `send` sends,
 * and the other passes it on to a running `watch`.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stb_image_write.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/helpers.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/smart_content.h"
#include "testing/test_gsm_link.h"
#include "testing/test_support.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/ems.h"
#include "tools/smskit/pdu_json.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace sm_test {

using test::RunTool;
using test::ShellQuoted;

// Whether pixel (x, y) of the test picture is dark.
bool Dark(int x, int y) { return (x * 7 + y * 3) % 5 == 0 || y == 0; }

// A 72 x 14 PNG of the test picture with `channels` 1 (grey) or 3 (colour): dark pixels in a dark
// shade, the others in a light one, neither of them pure black or white.
std::string WritePicture(const smskit::test::TScratchDir& dir, const std::string& name, int channels) {
  // Filled row by row from the top with the channels of a pixel side by side, the layout
  // stbi_write_png expects.
  std::vector<unsigned char> pixels;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 72; ++x) {
      const bool dark = Dark(x, y);
      if (channels == 1) {
        pixels.push_back(dark ? 40 : 200);
      } else {
        const unsigned char shade[2][3] = {{230, 220, 90}, {120, 20, 30}};  // light yellow, dark red
        // dark serves as the index: false picks the light shade, true the dark one.
        for (int c = 0; c < 3; ++c) pixels.push_back(shade[dark][c]);
      }
    }
  const std::string path = dir.File(name);
  // The last argument is the length of a row in octets, 72 or 216. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  EXPECT_NE(stbi_write_png(path.c_str(), 72, 14, channels, pixels.data(), 72 * channels), 0);
  return path;
}

// Removes the line end, so that printed hexadecimal text can become an argument of the next
// command.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Empty lines are dropped, so the size of the result is the number of PDUs printed.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// Every word gets a leading blank, so the result can be put straight after "--pdu".
std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += " " + w;
  return out;
}

TEST(SmTool, LogoFromAPNGComesBackWithTheSamePixels) {
  smskit::test::TScratchDir dir;
  // The colour and the grey picture have the same dark pixels and must pass the same checks.
  for (int channels : {3, 1}) {
    SCOPED_TRACE(channels);
    const std::string png = WritePicture(dir, "logo" + std::to_string(channels) + ".png", channels);
    auto encoded = RunTool("sm encode logo --png " + ShellQuoted(png) + " --mcc 234 --mnc 15");
    ASSERT_EQ(encoded.status, 0);
    const std::string hex = Trimmed(encoded.out);
    // A fixed start pins the format itself; a mistake shared by encoder and decoder would pass the
    // round trip below.
    EXPECT_EQ(hex.substr(0, 18), "3032F4510A00480E01");
    const std::string back = dir.File("back.png");
    auto decoded = RunTool("sm decode --json --port 5506 " + hex + " --png " + ShellQuoted(back));
    ASSERT_EQ(decoded.status, 0) << decoded.out;
    auto j = nlohmann::json::parse(decoded.out);
    EXPECT_EQ(j["class"], "TSMOperatorLogo");
    EXPECT_EQ(j["MCC"], 234);
    EXPECT_EQ(j["MNC"], 15);
    EXPECT_EQ(j["Width"], 72);
    // Row 0 is dark throughout, by the second condition of Dark.
    EXPECT_EQ(j["preview"][0], std::string(72, '#'));
    const TBitmap image = ReadPNG(back);
    ASSERT_EQ(image.GetWidth(), 72);
    ASSERT_EQ(image.GetHeight(), 14);
    // Counts mismatches over all 1008 pixels, so a broken picture gives one failure and not
    // hundreds.
    int wrong = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 72; ++x) wrong += (image.GetPixel(x, y) == clBlack) != Dark(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(SmTool, ContentGoesIntoPDUsAndComesBack) {
  smskit::test::TScratchDir dir;
  // A tone: the PDUs to its port, read back from the PDUs; also as a WAV file.
  auto pdus = RunTool("sm encode ringtone --to +4412345 --rtttl 'Tune:d=4,o=5,b=100:8c,8e,g,2c6'");
  ASSERT_EQ(pdus.status, 0);
  // The tone is short enough for a single message, so no joining is involved yet.
  ASSERT_EQ(Lines(pdus.out).size(), 1u);
  EXPECT_NE(pdus.out.find("06050415810000024A3A"), std::string::npos) << pdus.out;
  const std::string wav = dir.File("tone.wav");
  // The PDUs are submits, hence --direction out; the default would reject them as no SMS-DELIVER.
  auto tone = RunTool("sm decode --json --direction out --pdu" + Joined(Lines(pdus.out)) + " --wav " + wav);
  ASSERT_EQ(tone.status, 0) << tone.out;
  auto j = nlohmann::json::parse(tone.out);
  // The tone comes back in the tool's own spelling: the defaults are reordered, and the tempo of
  // 100 now stands as a change on the first note.
  EXPECT_EQ(j["rtttl"], "Tune:o=5,d=4,b=63:8cb=100,8e,g,2c6");
  // Two settings come before the first note, so the C is the third entry.
  EXPECT_EQ(j["instructions"][2], "note C eighth");
  const std::string riff = smskit::test::ReadFile(wav);
  // The header takes 44 octets. The notes add up to 0.5 + 0.5 + 1 + 2 = 4 beats, at 100 a minute
  // 2.4 seconds or about 19200 samples, so the bound leaves ample room.
  ASSERT_GT(riff.size(), 44u + 8000u);  // more than a second of sound
  EXPECT_EQ(riff.substr(0, 4), "RIFF");
  EXPECT_EQ(riff.substr(8, 8), "WAVEfmt ");

  // A picture message with its text, in two messages.
  const std::string png = WritePicture(dir, "p.png", 1);
  // A fixed reference makes the PDUs the same in every run.
  pdus = RunTool("sm encode picture --to +4412345 --reference 7 --png " + png + " --text 'Hello'");
  ASSERT_EQ(pdus.status, 0);
  auto picture = RunTool("sm decode --json --direction out --pdu" + Joined(Lines(pdus.out)));
  ASSERT_EQ(picture.status, 0) << picture.out;
  j = nlohmann::json::parse(picture.out);
  EXPECT_EQ(j["class"], "TSMMultipartMessage");
  // SMPictureOf puts the text before the picture, and decoding must keep that order.
  ASSERT_EQ(j["Items"].size(), 2u);
  EXPECT_EQ(j["Items"][0]["Text"], "Hello");
  EXPECT_EQ(j["Items"][1]["class"], "TSMOTABitmap");
  EXPECT_EQ(j["Items"][1]["Height"], 14);

  // A business card, read back with its parameters.
  const std::string card = dir.File("card.vcf");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the tool reads it.
  std::ofstream(card) << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John\r\nTEL;CELL:+123\r\nEND:VCARD\r\n";
  auto payload = RunTool("sm encode vcard --file " + card);
  ASSERT_EQ(payload.status, 0);
  auto text = RunTool("sm decode --port 9204 " + Trimmed(payload.out));
  EXPECT_EQ(text.status, 0);
  // 8-bit text (not UTF-8) in a record is shown as Latin-1.
  auto latin = RunTool("sm decode --json --port 9204 " + Bin2Hex("BEGIN:VCARD\r\nN:M\xFCller\r\nEND:VCARD\r\n"));
  ASSERT_EQ(latin.status, 0);
  EXPECT_EQ(nlohmann::json::parse(latin.out)["entries"][0]["value"], "M\u00fcller");
  EXPECT_NE(text.out.find("TSMvCard (port 9204)"), std::string::npos) << text.out;
  // The parameter must survive both directions, and the text view puts it back behind the name.
  EXPECT_NE(text.out.find("TEL;CELL: +123"), std::string::npos) << text.out;
}

TEST(SmTool, BadInputFailsAndUsageErrorsSayHow) {
  smskit::test::TScratchDir dir;
  const std::string notPNG = dir.File("x.png");
  std::ofstream(notPNG) << "not a picture";
  struct TCase {
    std::string args;
    int status;
    const char* message;
  };
  // Status 1 is for input that was understood but could not be processed, 2 for a command line
  // that is wrong in itself. A missing file and a malformed payload are therefore 1, a missing
  // option 2.
  const TCase cases[] = {
      {"sm decode --port 5506 0102", 1, "smskit: Unsupported or bad logo format"},
      {"sm decode --port 5505 02", 1, "smskit: Read beyond end of bit stream"},
      {"sm decode --port 1234 00", 1, "carries no smart messaging content"},
      {"sm decode --port 5505 XY", 1, "not hexadecimal"},
      {"sm decode --pdu 0011", 1, "PDU 1"},
      {"sm encode ringtone --rtttl 'a:b:c:d'", 1, "smskit: Bad RTTTL format"},
      {"sm encode icon --png " + notPNG, 1, "cannot read the picture"},
      {"sm encode vcard --file " + dir.File("none.vcf"), 1, "cannot read"},
      {"sm encode vcard --file " + notPNG, 1, "x.png is not a vCard"},
      {"sm decode 00", 2, "--port"},
      {"sm decode --port 5505", 2, "hexadecimal"},
      {"sm encode logo --png x.png", 2, "--mcc"},
      {"sm encode", 2, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = RunTool(c.args, test::OnlyErrors);
    EXPECT_EQ(r.status, c.status);
    // An empty message is found in any output, so for that case the status alone is tested.
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// The SMS-DELIVER PDUs in which a receiver gets `content`, as the network hands them to a modem.
std::vector<std::string> DeliveredContent(const TSmartMessage& content, int reference) {
  // Static because each deliver keeps a pointer to it. PDUs made with this link have no service
  // centre field, which is why `pdu join` is given --no-sca.
  static const smskit::test::TFakeGSMLink noSCA(false);
  std::vector<std::string> pdus;
  for (const auto& submit : CreateContentSubmits("+100", content, 0, reference)) {
    TSMSDeliver d;
    d.GSM = &noSCA;
    // The same sender for every part; parts from different senders would not belong to one
    // message.
    d.OA = "+4917";
    d.DCS = submit->DCS;
    d.UD = submit->UD;
    // Set without looking at the submit, because content sent to a port has that port in a header
    // at the start of its user data.
    d.SetPDUTypeBit(kBitUDHI, true);
    pdus.push_back(d.GetPDU());
  }
  return pdus;
}

// Every call sets the same values on one shared object, so the tests can use it in any order.
TSMOperatorLogo& TestLogo() {
  static TSMOperatorLogo logo;
  logo.SetMCC(262);
  logo.SetMNC(2);
  logo.SetWidth(72);
  logo.SetHeight(14);
  logo.SizeImages();
  // Draws a diagonal that starts again every 14 columns. Row 0 is black at columns 0 and 14, which
  // gives the "#.............#" that the join test looks for.
  for (int x = 0; x < 72; ++x) logo.GetImage(0)->SetPixel(x, x % 14, clBlack);
  return logo;
}

TEST(PduJoin, SmartMessagesShowAsContent) {
  std::string pdus;
  // Putting each PDU in front of the earlier ones reverses them, so the join has to sort the parts
  // by their numbers.
  for (const std::string& p : DeliveredContent(TestLogo(), 9)) pdus = " " + p + pdus;  // last part first
  auto r = RunTool("pdu join --no-sca" + pdus);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("ports 5506/0, 2 part(s)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  TSMOperatorLogo (port 5506)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("network: MCC 262, MNC 2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#.............#"), std::string::npos) << r.out;
  r = RunTool("pdu join --json --no-sca" + pdus);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["messages"][0]["content"]["MCC"], 262);

  // A payload that does not decode is shown with the error.
  TSMSDeliver bad;
  bad.OA = "+4917";
  bad.DCS = 0x04;
  bad.UD = smskit::test::Bytes({0x06, 0x05, 0x04, 0x15, 0x82, 0x00, 0x00, 0x31});
  bad.SetPDUTypeBit(kBitUDHI, true);
  // The message must still be listed, with the decoder's error in place of its content. Unlike the
  // PDUs of DeliveredContent, this one is given no link and is joined without --no-sca.
  j = nlohmann::json::parse(RunTool("pdu join --json " + bad.GetPDU()).out);
  EXPECT_EQ(j["messages"][0]["content_error"], "Unsupported or bad logo format");
}

TEST(WatchCommand, ShowsSmartMessagesAsTheirContent) {
  // Sent with `smskit send` to a simulated modem of its own number, which stores it.
  TModemSimulator sender;
  smskit::test::TScratchDir locks;
  const std::string own = sender.GetOwnNumber();
  for (std::vector<std::string> content :
       {std::vector<std::string>{"--ringtone", "Tune:d=4,o=5,b=100:8c,8e,g,2c6"},
        std::vector<std::string>{"--vcard", ""}}) {
    // The path depends on the scratch directory, so the empty placeholder is filled in here and
    // the card written first.
    if (content[0] == "--vcard") {
      content[1] = locks.File("card.vcf");
      std::ofstream(content[1]) << "BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\n";
    }
    std::vector<std::string> args = {"send", "--device", sender.GetDevicePath(), "--lock-dir", locks.String(),
                                     "--to", own};
    args.insert(args.end(), content.begin(), content.end());
    auto [sent, out] = test::RunToolProcess(args);
    EXPECT_EQ(sent, 0) << out;
  }
  auto [listed, listOut] =
      test::RunToolProcess({"list", "--json", "--device", sender.GetDevicePath(), "--lock-dir", locks.String()});
  ASSERT_EQ(listed, 0) << listOut;
  const auto stored = nlohmann::json::parse(listOut);
  // One entry for each `send`, so both contents fit into a single message.
  ASSERT_EQ(stored.size(), 2u) << listOut;

  // What it stored, and a logo in two parts, arrive at the modem `smskit watch` watches.
  TModemSimulator receiver;
  test::TToolProcess watch({"watch", "--json", "--device", receiver.GetDevicePath(), "--lock-dir", locks.String()});
  // Messages go to the modem once watch has asked for them.
  bool asked = false;
  // seen is the number of log entries already examined. Each round waits up to 20 seconds for one
  // more and then looks at it; the loop ends at the wanted command or when nothing more arrives.
  for (std::size_t seen = 0; !asked && receiver.WaitForLog(seen + 1, std::chrono::seconds(20)); ++seen) {
    const std::string entry = receiver.GetLog()[seen];
    // "AT+CNMI=?" asks which settings exist and changes nothing, so it does not show that watch is
    // ready.
    asked = entry.starts_with("AT+CNMI=") && entry != "AT+CNMI=?";
  }
  ASSERT_TRUE(asked);
  static const smskit::test::TFakeGSMLink noSCA(false);
  for (const auto& entry : stored) {
    auto sms = SMSFromJson(entry["message"]);
    // Replaces the link, so that these PDUs too are written without a service centre field, like
    // those of DeliveredContent.
    sms->GSM = &noSCA;
    receiver.ReceiveMessage(sms->GetPDU());
  }
  // Two parts, so watch has to join them before it can report the logo.
  for (const std::string& p : DeliveredContent(TestLogo(), 3)) receiver.ReceiveMessage(p);

  // The three results are asked for in the order in which the messages were delivered.
  auto tone = nlohmann::json::parse(watch.LineWith("TSMRingingTone"));
  EXPECT_EQ(tone["message"]["content"]["rtttl"], "Tune:o=5,d=4,b=63:8cb=100,8e,g,2c6");
  auto card = nlohmann::json::parse(watch.LineWith("TSMvCard"));
  EXPECT_EQ(card["message"]["content"]["entries"][0]["value"], "Doe");
  auto logo = nlohmann::json::parse(watch.LineWith("TSMOperatorLogo"));
  EXPECT_EQ(logo["message"]["parts"], 2);
  EXPECT_EQ(logo["message"]["content"]["MCC"], 262);
  // An interrupt is the normal way to end watch and must give status 0.
  EXPECT_EQ(watch.Stop(SIGINT), 0);
}

}  // namespace sm_test
}  // namespace smskit::tool
