#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu_types.h"

namespace smskit {
namespace {

// The CSV tables as TS 23.038 lays them out (see smskit/gsm/national/README.md), read here on
// their own, apart from the generator that made the compiled tables.
struct TCSVTable {
  bool Found = false;
  char16_t Cells[128] = {};  // 0: undefined; 0x1B: the escape
};

std::vector<std::string> CSVCells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(cell);
      cell.clear();
    } else if (c != '\r') {
      cell += c;
    }
  }
  cells.push_back(cell);
  return cells;
}

TCSVTable ReadCSV(const std::string& stem) {
  TCSVTable t;
  std::ifstream in(std::string(SMSKIT_SOURCE_DIR) + "/smskit/gsm/national/" + stem + ".csv");
  if (!in) return t;
  t.Found = true;
  std::string line;
  std::getline(in, line);  // the table's name and the high nibbles
  const std::map<std::string, char16_t> named = {{"SP", 0x20}, {"LF", 0x0A}, {"CR", 0x0D}, {"QM", 0x22}};
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = CSVCells(line);
    if (cells.size() < 9) continue;
    const int low = std::stoi(cells[0], nullptr, 16);
    for (int high = 0; high < 8; ++high) {
      const std::string& cell = cells[static_cast<std::size_t>(high) + 1];
      const int code = high * 16 + low;
      char16_t value = 0;
      if (cell.empty())
        value = 0;
      else if (code == 0x1B && cell == "SP")
        value = 0x1B;
      else if (named.count(cell))
        value = named.at(cell);
      else if (cell.size() == 1)
        value = static_cast<char16_t>(cell[0]);
      else
        value = static_cast<char16_t>(std::stoi(cell, nullptr, 16));
      t.Cells[code] = value;
    }
  }
  return t;
}

struct TLanguage {
  TNationalLanguage Language;
  const char* Stem;
};
constexpr TLanguage kLanguages[] = {
    {nlTurkish, "turkish"},   {nlSpanish, "spanish"}, {nlPortuguese, "portugese"}, {nlBengali, "bengali"},
    {nlGujarati, "gujarati"}, {nlHindi, "hindi"},     {nlKannada, "kannada"},      {nlMalayalam, "malayalam"},
    {nlOriya, "oriya"},       {nlPunjabi, "punjabi"}, {nlTamil, "tamil"},          {nlTelugu, "telugu"},
    {nlUrdu, "urdu"},
};

TEST(NationalText, CompiledTablesHoldEveryCellOfTheCSVFiles) {
  for (const TLanguage& l : kLanguages) {
    SCOPED_TRACE(l.Stem);
    const TCSVTable lock = ReadCSV(std::string(l.Stem) + "_lock");
    const TCSVTable single = ReadCSV(std::string(l.Stem) + "_shift");
    ASSERT_TRUE(single.Found);
    ASSERT_EQ(lock.Found, HasNationalLockingTable(l.Language));
    for (int c = 0; c < 128; ++c) {
      if (lock.Found) {
        EXPECT_EQ(NationalLockingTable(l.Language)[c], lock.Cells[c]) << c;
      }
      EXPECT_EQ(NationalSingleTable(l.Language)[c], single.Cells[c]) << c;
    }
    TNationalLanguage byName = nlNone;
    EXPECT_TRUE(NationalLanguageByName(NationalLanguageName(l.Language), byName));
    EXPECT_EQ(byName, l.Language);
  }
}

// A received SMS-DELIVER whose header names the tables: every code of the table, through PDU hex.
std::u16string Received(const std::string& gsm, TNationalShift shift) {
  TSMSDeliver d;
  d.OA = "+15551234567";
  d.DCS = 0x00;
  const std::string elements = NationalShiftElements(shift);
  d.UD = std::string(1, static_cast<char>(elements.size())) + elements + gsm;
  d.SetPDUTypeBit(kBitUDHI, !elements.empty());
  const std::unique_ptr<TSMS2> back = CreateSMS(nullptr, d.GetPDU(), sdFromNetwork);
  const std::string& ud = back->UD;
  const std::size_t header = back->HasUDH() ? static_cast<std::uint8_t>(ud[0]) + 1u : 0u;
  return UserDataToWide(ud.substr(header), back->DCS, NationalShiftOfUserData(ud, back->HasUDH()));
}

TEST(NationalText, ReceivedMessagesReadWithTheTablesTheirHeadersName) {
  const TCSVTable defaultLock = ReadCSV("default_lock");
  const TCSVTable defaultSingle = ReadCSV("default_shift");
  for (const TLanguage& l : kLanguages) {
    SCOPED_TRACE(l.Stem);
    const TCSVTable lock = ReadCSV(std::string(l.Stem) + "_lock");
    const TCSVTable single = ReadCSV(std::string(l.Stem) + "_shift");
    struct TCase {
      const char* Name;
      TNationalShift Shift;
      const TCSVTable& Basic;
      const TCSVTable& Extension;
    };
    std::vector<TCase> cases = {{"single shift", {nlNone, l.Language}, defaultLock, single}};
    if (lock.Found) {
      cases.push_back({"locking shift", {l.Language, nlNone}, lock, defaultSingle});
      cases.push_back({"both", {l.Language, l.Language}, lock, single});
    }
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      // Two messages: every basic code, then every escaped code of the single shift table.
      std::string gsm, escaped;
      std::u16string expected, expectedEscaped;
      for (int code = 0; code < 128; ++code) {
        if (code == 0x1B) continue;
        gsm += static_cast<char>(code);
        expected += c.Basic.Cells[code] == 0 ? u' ' : c.Basic.Cells[code];
      }
      for (int code = 0; code < 128; ++code) {
        const char16_t ch = c.Extension.Cells[code];
        if (ch == 0 || ch == 0x1B) continue;
        escaped += {0x1B, static_cast<char>(code)};
        expectedEscaped += ch;
      }
      EXPECT_EQ(Received(gsm, c.Shift), expected);
      std::u16string gotEscaped;  // in messages of at most 70 escaped codes
      for (std::size_t at = 0; at < escaped.size(); at += 140) gotEscaped += Received(escaped.substr(at, 140), c.Shift);
      EXPECT_EQ(gotEscaped, expectedEscaped);
      expected += expectedEscaped;
      // And written back with the same tables, every character is there.
      std::string again;
      EXPECT_TRUE(WideToGSM(expected, again, c.Shift));
      EXPECT_EQ(GSMToWide(again, c.Shift), expected);
    }
  }
}

TEST(NationalText, HeaderElementsAndTheirFaults) {
  struct TCase {
    const char* Name;
    std::string Elements;
    TNationalShift Shift;
  };
  const TCase cases[] = {
      {"locking", "\x25\x01\x01", {nlTurkish, nlNone}},
      {"single", "\x24\x01\x02", {nlNone, nlSpanish}},
      {"both, beside a concatenation", std::string("\x00\x03\x2A\x02\x01\x24\x01\x03\x25\x01\x03", 11),
       {nlPortuguese, nlPortuguese}},
      {"Spanish has no locking table", "\x25\x01\x02", {}},
      {"unknown language", "\x25\x01\x0E", {}},
      {"language 0", std::string("\x24\x01\x00", 3), {}},
      {"wrong length", "\x25\x02\x01\x01", {}},
      {"cut short", "\x25\x01", {}},
      {"cut inside a later element", "\x24\x01\x01\x25\x05\x01", {nlNone, nlTurkish}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(NationalShiftOfHeader(c.Elements), c.Shift);
  }
  EXPECT_EQ(NationalShiftOfUserData(std::string("\x03\x25\x01\x01text"), true), (TNationalShift{nlTurkish, nlNone}));
  EXPECT_EQ(NationalShiftOfUserData(std::string("\x03\x25\x01\x01text"), false), TNationalShift{});
  EXPECT_EQ(NationalShiftOfUserData(std::string("\x09\x25\x01\x01"), true), (TNationalShift{nlTurkish, nlNone}));
  EXPECT_EQ(NationalShiftElements({nlTurkish, nlSpanish}), std::string("\x24\x01\x02\x25\x01\x01"));
}

TEST(NationalText, WritesWithTheTablesOfAShift) {
  const std::u16string turkish = u"\u015F\u011F\u0131 \u015E\u011E\u0130";  // ş ğ ı Ş Ğ İ
  EXPECT_FALSE(FitsGSMAlphabet(turkish));
  EXPECT_TRUE(FitsGSMAlphabet(turkish, {nlTurkish, nlNone}));
  std::string gsm;
  EXPECT_TRUE(WideToUserData(turkish, sdcSeptets, gsm, {nlTurkish, nlNone}));
  EXPECT_EQ(gsm.size(), turkish.size()) << "every one a basic code of the Turkish table";
  EXPECT_EQ(UserDataToWide(gsm, 0x00, {nlTurkish, nlNone}), turkish);
  // Through the single shift table each takes an escape.
  gsm.clear();
  EXPECT_TRUE(WideToGSM(u"\u015F\u011F", gsm, {nlNone, nlTurkish}));
  EXPECT_EQ(gsm, std::string("\x1B\x73\x1B\x67"));
  // The default shift is the default alphabet.
  gsm.clear();
  EXPECT_FALSE(WideToGSM(turkish, gsm, {}));
  // An escaped code the single table leaves undefined shows the locking table's character.
  EXPECT_EQ(GSMToWide(std::string("\x1B\x41"), {nlTurkish, nlTurkish}), u"A");
}

}  // namespace
}  // namespace smskit
