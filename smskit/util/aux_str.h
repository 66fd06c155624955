// String utilities on 8-bit strings: case, blanks, field widths, pieces, decimal and hexadecimal
// numbers, and tidying of floating-point texts. Positions count from 1. None of these functions
// raises an exception of its own.
//
// They live in their own namespace because the connection helpers (smskit/connect/helpers.h) have
// functions of the same names with other rules: this module's Hex2Bin turns a pair that is not
// hexadecimal into the byte 0 instead of raising.
#pragma once

#include <cstdint>
#include <string>

namespace smskit::AuxStr {

// Marks hexadecimal number texts: written by NumToHexStr/NumToHexStrI, recognised by StrToNum.
// Every function reads its current value; it is '$' until the application changes it.
extern char HexPrefix;

// 'a'-'z' to 'A'-'Z' (and back); every other byte unchanged.
std::string UpString(std::string s);
std::string LoString(std::string s);

// A blank is the byte 32 only; tabs are kept.
std::string LTrim(const std::string& s);
std::string RTrim(const std::string& s);
std::string Trim(const std::string& s);

// Cuts the piece of at most `count` bytes at 1-based `position` out of `s` and returns it. A
// position past the end gives an empty piece and leaves `s` alone; a position below 1 counts as 1.
std::string GetString(std::string& s, int position, int count);

// `s` repeated n times / n blanks; empty when n <= 0.
std::string ReplStr(const std::string& s, int n);
std::string ReplSpace(int n);

// `s` left-aligned in `width`: cut to its first `width` bytes or padded with blanks behind.
std::string LStr(const std::string& s, int width);
// `s` right-aligned in `width`: padded with blanks in front or cut to its last `width` bytes.
std::string RStr(const std::string& s, int width);

std::string RevStr(std::string s);

// The number in `s`: decimal with an optional sign ("-12", "007"), or hexadecimal after HexPrefix
// ("$1F" is 31, "$FFFFFFFF" is -1). Blanks around it and leading zeros are ignored. Anything that is
// not such a number gives 0 (as do "", "$" and "$1G"); hexadecimal digits beyond the eighth shift
// the earlier ones out, decimal values outside 32 bits give 0.
std::int32_t StrToNum(const std::string& s);

// Decimal text of n; NumToStrI pads it with "0" in front (before any sign) up to `width`.
std::string NumToStr(std::int32_t n);
std::string NumToStrI(std::int32_t n, int width);

// HexPrefix and the upper-case hexadecimal digits of n taken as unsigned, in whole bytes:
// 0 -> "$0", 10 -> "$0A", 256 -> "$0100", -1 -> "$FFFFFFFF". NumToHexStrI inserts "0" behind the
// prefix until there are at least `width` digits (NumToHexStrI(255, 4) is "$00FF").
std::string NumToHexStr(std::int32_t n);
std::string NumToHexStrI(std::int32_t n, int width);

// Two upper-case hexadecimal digits per byte, no prefix or separator.
std::string Bin2Hex(const std::string& s);
// One byte per pair of digits (either case); a pair that is not hexadecimal gives the byte 0, an odd
// last digit a byte 0-15.
std::string Hex2Bin(const std::string& s);

// "12.500" -> "12.5", "12.000" -> "12", "1.50E+03" -> "1.5E+03"; a text without "." is unchanged.
std::string StripDecimals(std::string s);
// "1.5E+003" -> "1.5E+3", "1.5E+000" -> "1.5", "2E-010" -> "2E-10"; zeros are only removed behind
// the sign position, so "1E05" is unchanged.
std::string StripExponent(std::string s);

inline std::string iif(bool c, const std::string& a, const std::string& b) { return c ? a : b; }

}  // namespace smskit::AuxStr
