// UCP (EMI) datagrams: framing, checksum and fields, and the cutting of received bytes into
// validated datagrams. Shared by the client and by the simulated SMS centre.
//
// A datagram is STX, the body "TRN/LEN/O|R/OT/data/", two upper-case hexadecimal checksum digits
// (the sum of the body's bytes modulo 256) and ETX. LEN counts the characters from the first TRN
// character through the last checksum character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/platform/variant.h"

namespace smskit {

inline constexpr char kSTX = '\x02';
inline constexpr char kETX = '\x03';

// The checksum of the text: the sum of its byte values modulo 256.
std::uint8_t CalcCheckSum(std::string_view text);

// The body "TRN/LEN/O|R/OT/data/" (without checksum, STX and ETX).
std::string EMIBody(int TRN, bool result, int OT, std::string_view data);
// The whole datagram: STX, body, checksum digits, ETX.
std::string EMIDatagram(int TRN, bool result, int OT, std::string_view data);

// Fields are counted from 0 and separated by "/".
int DataFieldCount(std::string_view s);
// Field i of s; "" for a missing field.
std::string DataFieldStr(std::string_view s, int i);
std::string ArrayToData(const std::vector<std::string>& fields);
TVariant ArrayToVar(const std::vector<std::string>& fields);
TVariant DataToVariant(std::string_view s);
// Every field of s.
std::vector<std::string> DataFields(std::string_view s);

// The parts of a received datagram text (TRN through the "/" before the checksum). TRN or OT
// that do not read as integers raise EConvertError.
struct TEMICommand {
  std::uint8_t OT = 0;
  std::uint8_t TRN = 0;
  bool Result = false;
  std::string Data;  // everything after the OT field, its final "/" included
};
void SplitRxCommand(std::string_view text, std::uint8_t& OT, std::uint8_t& TRN, bool& result, std::string& data);
TEMICommand SplitRxCommand(std::string_view text);

// The checks of a received frame (the text between STX and ETX).
enum TEMIFrameCheck { efcOK, efcBadFormat, efcBadLength, efcBadCheckSum };
// Checks the frame; when it is sound, `text` is the frame without its checksum digits.
TEMIFrameCheck CheckEMIFrame(std::string_view frame, std::string& text);
// The message number of a failed check's text (sEMIBadFormat, ...).
int EMIFrameCheckMessage(TEMIFrameCheck check);

// Cuts received bytes into frames. Bytes before an STX are dropped; a new STX before the ETX
// of a frame drops the unfinished frame (and says so); an unterminated frame longer than
// kMaxFrame is dropped, so garbage never makes the buffer grow without bound.
class TEMIDatagramCutter {
 public:
  static constexpr std::size_t kMaxFrame = 100'001;

  struct TPiece {
    enum TKind { pkFrame, pkCutShort, pkTooLong } Kind;
    std::string Frame;  // pkFrame: STX, the frame, ETX
  };

  void Append(std::string_view bytes);
  // The next complete frame or note, in arrival order; false when none is ready.
  bool Next(TPiece& piece);
  // True while an STX has arrived whose ETX has not.
  bool InFrame() const { return FIn; }
  // Bytes held: the unfinished frame and the pieces not yet taken.
  std::size_t Held() const;
  void Clear();

 private:
  std::string FFrame;  // the unfinished frame, from its STX on
  bool FIn = false;
  std::deque<TPiece> FReady;
};

}  // namespace smskit
