// The simulated SMS centre's own reading and writing of UCP datagrams, written apart from the
// client's so that a framing fault of either shows against the other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace smskit {

inline constexpr char kUCPSTX = '\x02';
inline constexpr char kUCPETX = '\x03';

// STX, TRN/LEN/O|R/OT/fields.../, checksum, ETX. Every field ends with "/".
std::string WriteUCP(int trn, bool result, int ot, const std::vector<std::string>& fields);
// The same datagram with its checksum digits changed, for the bad-checksum fault.
std::string SpoilChecksum(std::string datagram);

struct TUCPFrame {
  int TRN = -1;
  bool Result = false;
  int OT = -1;
  std::vector<std::string> Fields;  // the data fields (the empty text after the last "/" excluded)
  // What is wrong with the frame, empty when nothing; ChecksumWrong alone is refused with error
  // 01, any other fault with error 02.
  std::vector<std::string> Faults;
  bool ChecksumWrong = false;
};

// Reads the text between STX and ETX.
TUCPFrame ReadUCP(std::string_view frame);

// The number of data fields of each operation (and of the results the centre expects back),
// 0 when the operation is not one it knows.
int ExpectedFieldCount(bool result, int ot);

// Cuts a byte stream into frames; unfinished frames over 200,000 bytes are dropped.
class TUCPReader {
 public:
  // Appends bytes; complete frames (without STX and ETX) go to `frames`, problems to `faults`.
  void Append(std::string_view bytes, std::vector<std::string>& frames, std::vector<std::string>& faults);

 private:
  std::string Pending;
  bool Open = false;
  bool Noise = false;
};

}  // namespace smskit
