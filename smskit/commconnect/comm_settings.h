// Line settings of the serial port: the enumerations its properties use and the bit-rate table.
// comm.h includes this header; it is separate so that the pure helpers can be used (and tested)
// without a port.
#pragma once

#include <cstdint>

#include "smskit/platform/set.h"

namespace smskit {

enum TBaudrate {
  br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
  br56000, br57600, br115200, br128000, br256000
};
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopbits { sb10, sb15, sb20 };
enum TDatabits { da4, da5, da6, da7, da8 };
enum TFlowControl { fcNone, fcCTS, fcDTR, fcSoftware, fcDefault };

enum TCommOption { coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip };
using TCommOptions = TSet<TCommOption>;

enum TCommEventType { evBreak, evCts, evDsr, evError, evRing, evRlsd, evRxChar, evRxFlag, evTxEmpty };
using TCommEventTypes = TSet<TCommEventType>;

inline constexpr TCommEventTypes kAllCommEvents{evBreak, evCts, evDsr,    evError,  evRing,
                                                evRlsd,  evRxChar, evRxFlag, evTxEmpty};

// Indexes of the event characters (GetEventChar/SetEventChar).
inline constexpr int kXonCharIndex = 1;
inline constexpr int kXoffCharIndex = 2;
inline constexpr int kErrorCharIndex = 3;
inline constexpr int kEofCharIndex = 4;
inline constexpr int kEvtCharIndex = 5;

// Finds the value whose bit rate is `rate`; leaves `baud` unchanged and returns false if none.
bool Int2BaudRate(int rate, TBaudrate& baud);
// The bit rate that `baud` stands for (br256000 is 256000, although the line runs at 230400).
int BaudRate2Int(TBaudrate baud);

// Everything UpdateDCB turns into terminal attributes.
struct TLineSettings {
  TBaudrate Baudrate = br9600;
  TParity Parity = paNone;
  TStopbits Stopbits = sb10;
  TDatabits Databits = da8;
  TFlowControl FlowControl = fcDefault;
  bool MarkParityErrors = true;  // evError is monitored
  unsigned char XonChar = 17, XoffChar = 19, EofChar = 0, EvtChar = 0;
};

}  // namespace smskit
