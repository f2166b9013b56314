// The serial port of the customer pole display, in the three calls the till makes: open a port,
// send bytes, release it. COMn is the device /dev/ttyS(n-1) unless a device was named with
// setComDevice(). The port is set to 8 data bits, no parity, 1 stop bit, raw output and no flow
// control, and is never waited on: a display that takes nothing loses the bytes, the till goes on.
// One port is open at a time, for the whole process; all calls come from one thread.
#pragma once

#include <QString>

namespace shop {

// The device com_init opens for COMn (n from 1): `device` when it is not empty, else /dev/ttyS(n-1).
QString serialDevice(int port, const QString& device = {});

// The device every later com_init opens, whatever port it is given (empty: the port's own).
void setComDevice(const QString& device);

// Opens COM`port` at `baud` (1200 to 115200), releasing any port open before. False when the device
// cannot be opened or the speed is not one a serial port has; nothing is open then.
bool com_init(int port, int baud);
// Sends `length` bytes to the open port without waiting. False when no port is open or the port did
// not take them all (what it did not take is dropped).
bool com_send(const char* data, int length);
// Releases the open port. What was sent gets a moment (at most 100 ms) to leave; what is still
// waiting then is dropped, so releasing never hangs on a display that takes nothing.
void com_rest();

// The device open now, empty when none.
QString comOpenDevice();

} // namespace shop
