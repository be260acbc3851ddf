#include <algorithm>
#include <cctype>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "port_error.h"
#include "serial_port_list.h"

namespace ptztools {
namespace {

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string hex4(std::uint16_t value)
{
    char text[5];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::string portNames(const std::vector<SerialPortEntry> &ports)
{
    if (ports.empty())
        return "this machine shows no serial ports";
    std::string names = "the ports here: ";
    for (std::size_t i = 0; i < ports.size(); ++i)
        names += (i == 0 ? "" : ", ") + ports[i].name;
    return names;
}

} // namespace

bool naturalLess(const std::string &a, const std::string &b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t iEnd = i, jEnd = j;
            while (iEnd < a.size() && isDigit(a[iEnd]))
                ++iEnd;
            while (jEnd < b.size() && isDigit(b[jEnd]))
                ++jEnd;
            std::string_view x(a.data() + i, iEnd - i), y(b.data() + j, jEnd - j);
            while (x.size() > 1 && x.front() == '0')
                x.remove_prefix(1);
            while (y.size() > 1 && y.front() == '0')
                y.remove_prefix(1);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = iEnd;
            j = jEnd;
            continue;
        }
        const auto ca = std::toupper(static_cast<unsigned char>(a[i]));
        const auto cb = std::toupper(static_cast<unsigned char>(b[j]));
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

std::string formatPortList(const std::vector<SerialPortEntry> &ports)
{
    if (ports.empty())
        return "no serial ports found\n";
    std::size_t nameWidth = 0;
    for (const auto &port : ports)
        nameWidth = std::max(nameWidth, port.name.size());
    std::string text;
    for (const auto &port : ports) {
        std::string line = port.name;
        line.append(nameWidth - port.name.size() + 2, ' ');
        line += port.description.empty() ? "serial port" : port.description;
        if (port.usbVendorId && port.usbProductId)
            line += "  USB " + hex4(*port.usbVendorId) + ':' + hex4(*port.usbProductId);
        if (!port.stableName.empty())
            line += "  " + port.stableName;
        text += line + '\n';
    }
    return text;
}

std::string formatPortListJson(const std::vector<SerialPortEntry> &ports)
{
    std::string text;
    for (const auto &port : ports) {
        nlohmann::json j{{"event", "port"}, {"port", port.name}, {"description", port.description}};
        if (port.usbVendorId && port.usbProductId) {
            j["usb_vendor_id"] = hex4(*port.usbVendorId);
            j["usb_product_id"] = hex4(*port.usbProductId);
        }
        if (!port.stableName.empty())
            j["stable_name"] = port.stableName;
        text += j.dump() + '\n';
    }
    return text;
}

std::string portOpenMessage(const std::string &port, PortOpenFailure failure,
                            const std::string &systemReason,
                            const std::vector<SerialPortEntry> &ports)
{
    switch (failure) {
    case PortOpenFailure::Absent:
        return port + ": no such port (" + portNames(ports) + ")";
    case PortOpenFailure::Busy:
        return port + ": busy, another program has it open (" + portNames(ports) + ")";
    case PortOpenFailure::Other:
        break;
    }
    return port + ": cannot open: " + systemReason;
}

std::string systemDeviceName(const std::string &port)
{
#ifdef _WIN32
    const bool com = port.size() > 3 && (port[0] == 'C' || port[0] == 'c') &&
                     (port[1] == 'O' || port[1] == 'o') && (port[2] == 'M' || port[2] == 'm') &&
                     std::all_of(port.begin() + 3, port.end(), isDigit);
    if (com)
        return "\\\\.\\" + port;
#endif
    return port;
}

void throwPortOpenError(const std::string &port, int systemError, const std::string &systemReason)
{
    const PortOpenFailure failure = classifyOpenError(systemError);
    std::vector<SerialPortEntry> ports;
    if (failure != PortOpenFailure::Other)
        ports = listSerialPorts();
    throw PortError(portOpenMessage(port, failure, systemReason, ports));
}

} // namespace ptztools
