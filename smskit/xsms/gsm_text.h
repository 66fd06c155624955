// Text in the GSM 03.38 default alphabet (one code per byte, extension characters as the escape
// followed by their code) to and from UTF-16. The mapping is the library's alphabet (see
// smskit/gsm/septets.h) widened to Unicode, plus the Greek capitals of the basic table, which have
// no 8-bit form.
#pragma once

#include <string>
#include <string_view>

namespace smskit {

// GSM text to UTF-16. An unlisted extension code reads as a space; a trailing escape yields
// nothing; bytes of 128 or more are read by their low seven bits.
std::u16string GSMToWide(std::string_view gsm);
// UTF-16 to GSM text. Returns false, leaving the character out, for every character the alphabet
// cannot express (the middle dot included: it would arrive as the Greek Delta).
bool WideToGSM(std::u16string_view text, std::string& gsm);
// The library's 8-bit text (ISO 8859-1, euro sign at 0x80) to UTF-16.
std::u16string ISOToWide(std::string_view iso);

}  // namespace smskit
