/*
 * Checks the ringing tone tree against hand-written bit strings and RTTTL texts. BitScript turns
 * readable bits into the expected octets, Tone builds a sample tree whose instructions match
 * kInstructionBits, and As checks the class of a decoded node before its fields are read. The
 * RingingTone tests cover the binary format, its count limits and its errors; the RTTTL tests
 * cover the text form and also send it through Encode and Decode. Tone and kInstructionBits must
 * be changed together, since the expected payloads rely on both.
 */
#include "smskit/xsms/ringing_tone.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/error_text.h"
#include "testing/test_support.h"

namespace smskit {
namespace ringing_tone_test {

using test::Bytes;
using test::GSMErrorOf;

// Octets from a script of bits ("0100 101" ...; blanks are ignored), padded with zero bits.
std::string BitScript(std::string_view script) {
  std::string out;
  int n = 0;
  for (char c : script) {
    if (c != '0' && c != '1') continue;
    // A new octet starts at bits 0, 8, 16 and so on, which leaves the unused low bits of the last
    // one zero.
    if (n % 8 == 0) out.push_back('\0');
    // The first bit of the script is the highest of its octet: "0100101 0" gives 0x4A.
    if (c == '1') out.back() = static_cast<char>(out.back() | (0x80 >> (n % 8)));
    ++n;
  }
  return out;
}

// Throws on a wrong class, so a test fails with the class name instead of reading through a null
// pointer. The object itself must not be null, and the reference lasts as long as the tree that
// owns it.
template <class T>
const T& As(const TObject* object) {
  const T* t = dynamic_cast<const T*>(object);
  if (t == nullptr) throw std::runtime_error("unexpected class " + object->ClassName());
  return *t;
}

// One ringing tone command with a basic song titled `title` and one pattern.
std::unique_ptr<TSMRingingTone> Tone(std::u16string_view title, bool unicode = false) {
  auto tone = std::make_unique<TSMRingingTone>();
  auto command = std::make_unique<TSMRTCommand>();
  // The Unicode part goes ahead of the song because it governs how the title behind it is coded.
  if (unicode) command->Parts.push_back(std::make_unique<TSMRTUnicode>());
  command->Parts.push_back(std::make_unique<TSMRTRingingTone>());
  auto song = std::make_unique<TSMRTBasicSong>();
  song->SetTitle(title);
  auto pattern = std::make_unique<TSMRTPattern>();
  // The order counts: the first note comes before the scale, style and tempo, so it has the
  // defaults, while the last note has all the changes.
  pattern->Instructions.push_back(std::make_unique<TSMRTNote>(rtnC, 2, 0));
  pattern->Instructions.push_back(std::make_unique<TSMRTScale>(2));
  pattern->Instructions.push_back(std::make_unique<TSMRTStyle>(1));
  pattern->Instructions.push_back(std::make_unique<TSMRTTempo>(12));
  pattern->Instructions.push_back(std::make_unique<TSMRTVolume>(9));
  pattern->Instructions.push_back(std::make_unique<TSMRTNote>(rtnAis, 5, 3));
  song->Patterns.push_back(std::move(pattern));
  command->Parts.push_back(std::move(song));
  tone->Commands.push_back(std::move(command));
  return tone;
}

// A count octet and 49 bits of instructions, 57 bits in all. Each instruction starts with a
// three-bit code, followed by fields of fixed width, so none of them ends on an octet boundary by
// design.
constexpr std::string_view kInstructionBits =
    "00000110"                 // 6 instructions
    "001 0001 010 00"          // note C quarter
    "010 10"                   // scale 2
    "011 01"                   // style continuous
    "100 01100"                // tempo 12
    "101 1001"                 // volume 9
    "001 1011 101 11";         // note A sharp, thirty-second, two-thirds

TEST(RingingTone, EncodesTheBitLayoutAndDecodesItBack) {
  // The bits up to the end of the pattern add up to 8 + 8 + 22 + 17 + 57 = 112, exactly 14 octets.
  // The zero octet behind them ends the list of commands.
  const std::string expected = BitScript(std::string("00000010") +  // two parts
                                         "0100101 0"                 // ringing tone, filler
                                         "0011101 001 0001 01000001" // sound, basic song, title "A"
                                         "00000001 000 00 0000" +    // one pattern: header, id, loop
                                         std::string(kInstructionBits) + "00000000");  // on a boundary: no filler
  auto owned = Tone(u"A");
  TSMRingingTone& tone = *owned;
  const std::string payload = tone.Encode();
  // The third octet is the sound code 0011101 and the first bit of the song type 001, together
  // 0x3A.
  EXPECT_EQ(payload.substr(0, 3), Bytes({0x02, 0x4A, 0x3A}));
  EXPECT_EQ(payload, expected);

  TSMRingingTone back;
  back.Decode(payload);
  ASSERT_EQ(back.Commands.size(), 1u);
  const auto& parts = back.Commands[0]->Parts;
  ASSERT_EQ(parts.size(), 2u);
  (void)As<TSMRTRingingTone>(parts[0].get());
  const auto& song = As<TSMRTBasicSong>(parts[1].get());
  EXPECT_EQ(song.GetTitle(), u"A");
  ASSERT_EQ(song.Patterns.size(), 1u);
  const auto& ins = song.Patterns[0]->Instructions;
  ASSERT_EQ(ins.size(), 6u);
  const auto& last = As<TSMRTNote>(ins[5].get());
  EXPECT_EQ(last.Note, rtnAis);
  EXPECT_EQ(last.Duration, 5);
  EXPECT_EQ(last.DurationSpecifier, 3);
  EXPECT_EQ(As<TSMRTTempo>(ins[3].get()).Tempo, 12);
  EXPECT_EQ(As<TSMRTVolume>(ins[4].get()).Volume, 9);
  // Encoding the decoded tree again also covers fields that are not compared one by one above.
  EXPECT_EQ(back.Encode(), payload);
}

TEST(RingingTone, UnicodeTitlesUntilCancelled) {
  // Two title characters of 16 bits each: the length field counts characters, so it holds 2 and
  // not 4.
  auto owned = Tone(u"\u0416b", true);
  TSMRingingTone& tone = *owned;
  // A second command cancels Unicode; its song title is 8-bit again.
  auto second = std::make_unique<TSMRTCommand>();
  // 34 is 0100010 in seven bits, the code of the Unicode part in the first command. The cancel
  // part names what it cancels by that code.
  second->Parts.push_back(std::make_unique<TSMRTCancel>(34));
  auto song = std::make_unique<TSMRTBasicSong>();
  song->SetTitle(u"z");
  second->Parts.push_back(std::move(song));
  tone.Commands.push_back(std::move(second));
  const std::string payload = tone.Encode();
  const std::string first = BitScript(std::string("00000011 0100010 0 0100101 0 0011101 001 0010") +
                                      "0000010000010110 0000000001100010" + "00000001 000 00 0000" +
                                      std::string(kInstructionBits));
  // The first command takes 144 bits, exactly 18 octets, so the payload can be cut here and the
  // second command compared by itself.
  EXPECT_EQ(payload.substr(0, first.size()), first);
  // Two filler bits follow the 14 bits of the cancel part, and two more follow the song, which has
  // no patterns. The last octet ends the commands.
  EXPECT_EQ(payload.substr(first.size()),
            BitScript("00000010 0000101 0100010 00 0011101 001 0001 01111010 00000000 00 00000000"));
  TSMRingingTone back;
  back.Decode(payload);
  ASSERT_EQ(back.Commands.size(), 2u);
  // The song is part 2 here, behind the Unicode and ringing tone parts, but part 1 in the second
  // command, behind the cancel part.
  EXPECT_EQ(As<TSMRTBasicSong>(back.Commands[0]->Parts[2].get()).GetTitle(), u"\u0416b");
  EXPECT_EQ(As<TSMRTBasicSong>(back.Commands[1]->Parts[1].get()).GetTitle(), u"z");
  EXPECT_EQ(back.Encode(), payload);
}

TEST(RingingTone, EmptyToneAndLimitsOfTheCounts) {
  TSMRingingTone empty;
  // A lone zero octet is a complete tone without commands, unlike empty data, which is refused as
  // too short.
  empty.Decode(Bytes({0x00}));
  EXPECT_TRUE(empty.Commands.empty());
  EXPECT_EQ(empty.Encode(), Bytes({0x00}));

  TSMRTBasicSong song;
  // The title length has four bits, so 20 letters are cut to 15.
  song.SetTitle(u"abcdefghijklmnopqrst");
  EXPECT_EQ(song.GetTitle(), u"abcdefghijklmno");
  song.SetTitle(u"abcdefghijklmn\U0001F600");  // the pair would be cut: both halves go
  EXPECT_EQ(song.GetTitle(), u"abcdefghijklmn");

  TSMRTPattern pattern;
  // The instruction count has eight bits: of 300 instructions 255 are written, and the count says
  // 255 so that the reader stays in step.
  for (int i = 0; i < 300; ++i) pattern.Instructions.push_back(std::make_unique<TSMRTVolume>(1));
  TBitStream s;
  s.SetData("");
  pattern.Encode(s);
  // Setting the data again moves reading back to the first bit. It is repeated below because the
  // two reads have used up 17 bits.
  s.SetData(s.GetData());
  // Three bits of pattern header, two of id and four of loop come ahead of the count.
  EXPECT_EQ(s.GetBits(9), 0u);
  EXPECT_EQ(s.GetBits(8), 255u);
  TSMRTPattern back;
  s.SetData(s.GetData());
  back.Decode(s);
  EXPECT_EQ(back.Instructions.size(), 255u);
}

TEST(RingingTone, TempoTable) {
  struct TCase {
    int bpm;
    int index;
  };
  // A tempo between two entries takes the higher one: 64 gives index 9, although 63 is entry 8.
  // Tempos outside the table take its first or last entry. The first element names its type so
  // that the type of the list can be deduced.
  for (const TCase& c : {TCase{25, 0}, {26, 1}, {0, 0}, {63, 8}, {64, 9}, {900, 31}, {1000, 31}})
    EXPECT_EQ(TSMRTTempo::EncodeBeatsPerMin(c.bpm), c.index) << c.bpm;
  // Decoding limits the index as well: 40 reads as entry 31 and -1 as entry 0.
  EXPECT_EQ(TSMRTTempo::DecodeBeatsPerMin(40), 900);
  EXPECT_EQ(TSMRTTempo::DecodeBeatsPerMin(-1), 25);
  EXPECT_EQ(TSMRTTempo::DecodeBeatsPerMin(12), 100);
}

TEST(RingingTone, RefusesWhatItCannotRead) {
  struct TCase {
    const char* name;
    std::string payload;
    const char* error;
  };
  // Each payload is sound up to the one field its name tells of, so the error comes from that
  // field. In the last row the count promises 255 instructions, but the bits run out inside the
  // first.
  const TCase cases[] = {
      {"part code 3", BitScript("00000001 0000011 0 00000000"), "Bad ringing tone format"},
      {"song type 0", BitScript("00000001 0011101 000 0000 00000000"), "Bad ringing tone format"},
      {"song type 7", BitScript("00000001 0011101 111 0000 00000000"), "Bad ringing tone format"},
      {"MIDI song", BitScript("00000001 0011101 011 0000 00000000"), "Unsupported song type"},
      {"polyphonic song", BitScript("00000001 0011101 101 0000 00000000"), "Unsupported song type"},
      {"pattern header 1", BitScript("00000001 0011101 010 00000001 001 00 0000 00000000 00000000"),
       "Bad ringing tone format"},
      {"instruction code 6", BitScript("00000001 0011101 010 00000001 000 00 0000 00000001 110 0000 00000000"),
       "Bad ringing tone format"},
      {"no final octet", BitScript("00000001 0100101 0"), "Read beyond end of bit stream"},
      {"empty", "", "Read beyond end of bit stream"},
      {"more instructions than bits", BitScript("00000001 0011101 010 00000001 000 00 0000 11111111 001"),
       "Read beyond end of bit stream"},
  };
  for (const TCase& c : cases) {
    // Adds the name of the row to a failure message, as the rows share one check.
    SCOPED_TRACE(c.name);
    TSMRingingTone tone;
    EXPECT_EQ(GSMErrorOf([&] { tone.Decode(c.payload); }), c.error);
  }
  // The commands completed before a bad one stay.
  TSMRingingTone tone;
  // The first command is whole and the second has the unknown part code 3, so Decode raises its
  // error with one command already in the list.
  EXPECT_EQ(GSMErrorOf([&] { tone.Decode(BitScript("00000001 0100101 0 00000001 0000011 0 00000000")); }),
            "Bad ringing tone format");
  EXPECT_EQ(tone.Commands.size(), 1u);
}

// Local classes stand for nodes the format has no code for. Unknown parts, sounds and instructions
// share one error, while the MIDI and digitised songs have a code but are reported as unsupported.
TEST(RingingTone, EncodingRefusesClassesWithoutACode) {
  struct TOtherPart : TSMRTCommandPart {};
  struct TOtherSound : TSMRTSound {};
  struct TOtherInstruction : TSMRTInstruction {
    void Decode(TBitStream&) override {}
    void Encode(TBitStream&) const override {}
  };
  // Takes over the part, wraps it in a tone with one command and returns the text of the error
  // that Encode raises.
  auto toneWith = [](std::unique_ptr<TSMRTCommandPart> part) {
    TSMRingingTone tone;
    tone.Commands.push_back(std::make_unique<TSMRTCommand>());
    tone.Commands[0]->Parts.push_back(std::move(part));
    return GSMErrorOf([&] { tone.Encode(); });
  };
  EXPECT_EQ(toneWith(std::make_unique<TOtherPart>()), "Ringing code encoding error");
  EXPECT_EQ(toneWith(std::make_unique<TOtherSound>()), "Ringing code encoding error");
  EXPECT_EQ(toneWith(std::make_unique<TSMRTMidiSong>()), "Unsupported song type");
  EXPECT_EQ(toneWith(std::make_unique<TSMRTDigitisedSong>()), "Unsupported song type");
  // The unknown instruction sits inside a pattern of a valid song, so the error has to come up
  // through the nested encoders.
  auto song = std::make_unique<TSMRTTemporarySong>();
  song->Patterns.push_back(std::make_unique<TSMRTPattern>());
  song->Patterns[0]->Instructions.push_back(std::make_unique<TOtherInstruction>());
  EXPECT_EQ(toneWith(std::move(song)), "Ringing code encoding error");
}

TEST(RTTTL, TextToToneAndBack) {
  struct TCase {
    const char* text;
    const char* rtttl;  // GetRTTTL afterwards
  };
  // Settings move from the header to the first note they affect. In "x::q,4,8cs=c,c" the tokens q
  // and 4 make no note, and the style behind 8c is read after that note was added, so it shows up
  // on the next one: "8c,cs=c".
  const TCase cases[] = {
      {"Tune:d=4,o=5,b=100:8c,8e,g,2c6", "Tune:o=5,d=4,b=63:8cb=100,8e,g,2c6"},
      {":d=8:c,p,c", ":o=5,d=4,b=63:8c,8p,8c"},
      {"x::8c, 8e", "x:o=5,d=4,b=63:8c"},
      {"x:o=8:c", "x:o=5,d=4,b=63:c"},
      {"x:d=3:c", "x:o=5,d=4,b=63:c"},
      {"x::c#.,d;", "x:o=5,d=4,b=63:c#.,d;"},
      {"x:s=s,o=4:e#,b#,H,a#7,16g.5,32p", "x:o=5,d=4,b=63:e4s=s,h4,h4,a#7,16g.,32p4"},
      {"x:b=900:c,c", "x:o=5,d=4,b=63:cb=900,c"},
      {"   :b=40:c", ":o=5,d=4,b=63:cb=40"},
      {"Abcdefghijklmnopqrstuvw::", "Abcdefghijklmno:o=5,d=4,b=63:"},
      {"x::q,4,8cs=c,c", "x:o=5,d=4,b=63:8c,cs=c"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    TSMRingingTone tone;
    tone.SetRTTTL(c.text);
    EXPECT_EQ(tone.GetRTTTL(), c.rtttl);
    // The same through the wire format.
    TSMRingingTone received;
    received.Decode(tone.Encode());
    EXPECT_EQ(received.GetRTTTL(), c.rtttl);
  }
}

TEST(RTTTL, TheTreeSetRTTTLBuilds) {
  TSMRingingTone tone;
  tone.SetRTTTL("Tune:d=4,o=5,b=100:8c,8e,g,2c6");
  const TSMRTTemporarySong* song = tone.Song();
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(As<TSMRTBasicSong>(song).GetTitle(), u"Tune");
  const auto& ins = song->Patterns[0]->Instructions;
  // One scale and one tempo from the settings, four notes, and a scale ahead of the last note; d=4
  // adds no instruction.
  ASSERT_EQ(ins.size(), 7u);
  EXPECT_EQ(As<TSMRTScale>(ins[0].get()).Scale, 1);
  EXPECT_EQ(As<TSMRTTempo>(ins[1].get()).Tempo, 12);
  // Durations are exponents: 8c has 3, as 1 << 3 is 8, and 2c6 has 1.
  EXPECT_EQ(As<TSMRTNote>(ins[2].get()).Duration, 3);
  EXPECT_EQ(As<TSMRTNote>(ins[4].get()).Note, rtnG);
  EXPECT_EQ(As<TSMRTScale>(ins[5].get()).Scale, 2);
  EXPECT_EQ(As<TSMRTNote>(ins[6].get()).Duration, 1);

  tone.SetRTTTL(":d=8:c");
  EXPECT_EQ(tone.Song()->ClassName(), "TSMRTTemporarySong");
  // The literal is split because a hex escape takes in all hex digits that follow, and the b and e
  // of the name would count as such.
  tone.SetRTTTL("\xC3\x9C" "ber:d=8:c");  // UTF-8
  EXPECT_EQ(As<TSMRTBasicSong>(tone.Song()).GetTitle(), u"\u00DCber");
  EXPECT_EQ(tone.GetRTTTL(), "\xC3\x9C" "ber:o=5,d=4,b=63:8c");
}

TEST(RTTTL, BadStructureChangesNothing) {
  TSMRingingTone tone;
  tone.SetRTTTL("Tune::c");
  // One colon, three colons, and none at all: the text needs exactly two. Reading the tone after
  // each failure shows that the earlier one is still there.
  for (const char* bad : {"Tune:d=4", "a:b:c:d", "", "no colon"}) {
    EXPECT_EQ(GSMErrorOf([&] { tone.SetRTTTL(bad); }), "Bad RTTTL format") << bad;
    EXPECT_EQ(tone.GetRTTTL(), "Tune:o=5,d=4,b=63:c");
  }
}

TEST(RTTTL, ValuesWithoutAnRTTTLForm) {
  auto owned = Tone(u"T");
  TSMRingingTone& tone = *owned;
  // Refers to the vector inside the tree, so the commands must not be replaced while it is in use.
  // The song is part 1, as Tone adds no Unicode part here.
  auto& ins = dynamic_cast<TSMRTTemporarySong&>(*tone.Commands[0]->Parts[1]).Patterns[0]->Instructions;
  ins.push_back(std::make_unique<TSMRTNote>(14, 7, 0));  // no name, no duration number
  ins.push_back(std::make_unique<TSMRTStyle>(3));        // no letter
  ins.push_back(std::make_unique<TSMRTNote>(rtnD, 2, 2));
  // Note 14 is written as p and duration 7 as 32. Style 3 leaves the continuous style in force, so
  // no new s= appears, and the volume has no text.
  EXPECT_EQ(tone.GetRTTTL(), "T:o=5,d=4,b=63:c,32a#6;b=100s=c,32p6,d6:");
  // Shapes that are no RTTTL tone give an empty text.
  TSMRingingTone none;
  EXPECT_EQ(none.GetRTTTL(), "");
  none.Commands.push_back(std::make_unique<TSMRTCommand>());
  none.Commands[0]->Parts.push_back(std::make_unique<TSMRTRingingTone>());
  EXPECT_EQ(none.GetRTTTL(), "");
  none.Commands[0]->Parts.push_back(std::make_unique<TSMRTBasicSong>());
  // A song without title or patterns still gives the colon that ends the name.
  EXPECT_EQ(none.GetRTTTL(), ":");
}

}  // namespace ringing_tone_test
}  // namespace smskit
