// The POSIX terminal mechanics behind the serial port: terminal attributes from line settings,
// opening and holding a device, queue counts, and the waits that Read and Write use between
// attempts. Kept apart from comm.h so that the component header stays the user's view and the
// pure pieces can be tested on their own.
#pragma once

#include <termios.h>

#include <cstdint>

#include "smskit/commconnect/comm_settings.h"

namespace smskit {

// Changes `attrs` (the device's current attributes) to the line settings. A setting the device
// cannot take raises EComError with its text, in the order character size, stop bits, parity,
// hardware flow control, speed; `attrs` is then left unchanged.
void BuildTermios(const TLineSettings& settings, termios& attrs);

// The line speed constant for `baud`, or B0 when the device cannot run at that rate.
speed_t BaudrateSpeed(TBaudrate baud);

// The bit rate of a line speed constant, or 0 when unknown.
int SpeedBitsPerSecond(speed_t speed);

// The event bits (clear-to-send 0x0008, data-set-ready 0x0010, ring 0x0100) for the monitored
// lines that differ between two readings of the modem-control lines (TIOCM_* bits).
std::uint32_t ModemLineEvents(TCommEventTypes monitored, int before, int after);

// Milliseconds to wait before counting the output queue again while `queued` bytes are still to
// be sent at `bitsPerSecond` (0: unknown, taken as 9600): about the time the line needs for
// them, at least 1 ms and at most 1 s.
int DrainWaitMs(int queued, int bitsPerSecond);

// Opens `device` read-write, non-blocking, not as controlling terminal, close-on-exec, and holds it
// with flock and TIOCEXCL where the device allows them. Returns the handle, or -1 with errno set:
// EBUSY when another program holds the device's flock.
int OpenSerialDevice(const char* device);

// Bytes in the device's input / output queue, or -1 on failure.
int DeviceInQueCount(int fd);
int DeviceOutQueCount(int fd);

// Blocks until `fd` is readable (or writable) or `milliseconds` pass. False on time-out.
bool WaitReadable(int fd, std::uint32_t milliseconds);
bool WaitWritable(int fd, std::uint32_t milliseconds);

}  // namespace smskit
