// The serial ports a user can name with --port, as `ptzhost ports` and
// `ptzmon ports` list them, and the one-line error for a port that cannot be
// opened because it is absent or held by another program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ptztools {

struct SerialPortEntry {
    std::string name;        // what --port takes: "/dev/ttyUSB0", "COM3"
    std::string description; // the system's friendly name: "FTDI FT232R USB UART"
    std::optional<std::uint16_t> usbVendorId, usbProductId;
    std::string stableName; // Linux: the /dev/serial/by-id link, which survives re-plugging

    bool operator==(const SerialPortEntry &) const = default;
};

// The ports of this machine, in natural order (COM2 before COM10).
std::vector<SerialPortEntry> listSerialPorts();

#ifndef _WIN32
// The ports that sysfs and /dev below `root` show ("/" on a running system).
// A tty is a port when sysfs gives it a device that is not a serial
// controller slot with no UART behind it, and its /dev node exists.
std::vector<SerialPortEntry> listSerialPortsUnder(const std::filesystem::path &root);
#endif

// "COM2" < "COM10", "/dev/ttyS2" < "/dev/ttyS10".
bool naturalLess(const std::string &a, const std::string &b);

// One line per port: name, description, "USB 0403:6001", stable name.
std::string formatPortList(const std::vector<SerialPortEntry> &ports);
// One JSON object per line: {"event":"port","port":"COM3",...}.
std::string formatPortListJson(const std::vector<SerialPortEntry> &ports);

// The name the system opens for a port as the user typed it: on Windows,
// "COM10" (any COMn) becomes "\\.\COM10", the only form CreateFile takes
// for COM10 and above; every other name, and every name elsewhere, is
// opened as it is.
std::string systemDeviceName(const std::string &port);

enum class PortOpenFailure { Absent, Busy, Other };

// What an open's system error (errno; on Windows GetLastError()) says.
PortOpenFailure classifyOpenError(int systemError);

// Throws PortError with portOpenMessage() for this error, listing this
// machine's ports when the port is absent or busy.
[[noreturn]] void throwPortOpenError(const std::string &port, int systemError,
                                     const std::string &systemReason);

// "COM5: no such port; the ports here are COM3, COM7" and the like.
std::string portOpenMessage(const std::string &port, PortOpenFailure failure,
                            const std::string &systemReason,
                            const std::vector<SerialPortEntry> &ports);

} // namespace ptztools
