// Serial ports on Linux, from sysfs (/sys/class/tty) and /dev/serial/by-id.
// libudev would give the same facts but is a compiled library with a daemon
// behind it; sysfs is what udev reads, and a directory tree is easy to
// stand in for in a test.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <map>
#include <system_error>

#include "serial_port_list.h"

namespace fs = std::filesystem;

namespace ptztools {
namespace {

std::string firstLine(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

std::optional<std::uint16_t> hexId(const fs::path &file)
{
    const std::string text = firstLine(file);
    std::uint16_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The USB device a tty belongs to: the nearest directory above its sysfs
// device that carries idVendor and idProduct.
std::optional<fs::path> usbDeviceOf(fs::path device, const fs::path &sysRoot)
{
    std::error_code ec;
    for (; !device.empty() && device != sysRoot && device != device.parent_path();
         device = device.parent_path()) {
        if (fs::exists(device / "idVendor", ec) && fs::exists(device / "idProduct", ec))
            return device;
    }
    return std::nullopt;
}

std::string usbDescription(const fs::path &usb)
{
    const std::string maker = firstLine(usb / "manufacturer");
    const std::string product = firstLine(usb / "product");
    if (maker.empty() || product.rfind(maker, 0) == 0)
        return product.empty() ? "USB serial adapter" : product;
    return product.empty() ? maker + " USB serial adapter" : maker + ' ' + product;
}

// /dev/serial/by-id/NAME -> /dev/ttyUSB0, read as "ttyUSB0" -> by-id path.
std::map<std::string, std::string> stableNames(const fs::path &root)
{
    std::map<std::string, std::string> names;
    std::error_code ec;
    const fs::path byId = root / "dev/serial/by-id";
    for (const auto &link : fs::directory_iterator(byId, ec)) {
        if (!link.is_symlink(ec))
            continue;
        const fs::path target = fs::read_symlink(link.path(), ec);
        if (ec)
            continue;
        // Shown as a user types it: /dev/serial/by-id/..., not below root.
        names.emplace(target.filename().string(),
                      "/dev/serial/by-id/" + link.path().filename().string());
    }
    return names;
}

} // namespace

std::vector<SerialPortEntry> listSerialPortsUnder(const fs::path &root)
{
    std::vector<SerialPortEntry> ports;
    std::error_code ec;
    const fs::path sysRoot = fs::weakly_canonical(root / "sys", ec);
    const auto byId = stableNames(root);
    for (const auto &entry : fs::directory_iterator(root / "sys/class/tty", ec)) {
        const fs::path &tty = entry.path();
        const std::string name = tty.filename().string();
        // Virtual consoles, pseudo-terminals and the like have no device.
        const fs::path device = fs::canonical(tty / "device", ec);
        if (ec)
            continue;
        // A serial controller's slot with no UART behind it (most ttyS*)
        // shows type 0, "unknown".
        if (fs::exists(tty / "type", ec) && firstLine(tty / "type") == "0")
            continue;
        if (!fs::exists(root / "dev" / name, ec))
            continue;

        SerialPortEntry port;
        port.name = "/dev/" + name;
        if (auto usb = usbDeviceOf(device, sysRoot)) {
            port.description = usbDescription(*usb);
            port.usbVendorId = hexId(*usb / "idVendor");
            port.usbProductId = hexId(*usb / "idProduct");
        } else {
            port.description = "serial port";
        }
        if (auto found = byId.find(name); found != byId.end())
            port.stableName = found->second;
        ports.push_back(std::move(port));
    }
    std::sort(ports.begin(), ports.end(),
              [](const auto &a, const auto &b) { return naturalLess(a.name, b.name); });
    return ports;
}

std::vector<SerialPortEntry> listSerialPorts() { return listSerialPortsUnder("/"); }

PortOpenFailure classifyOpenError(int systemError)
{
    switch (systemError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortOpenFailure::Absent;
    case EBUSY:
    case EWOULDBLOCK:
        return PortOpenFailure::Busy;
    default:
        return PortOpenFailure::Other;
    }
}

} // namespace ptztools
