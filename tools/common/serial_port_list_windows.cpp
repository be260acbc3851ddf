// Serial ports on Windows. SetupAPI's Ports class gives each port's name
// (its device key's PortName), the friendly name Device Manager shows and
// the hardware IDs that carry a USB adapter's VID_xxxx and PID_xxxx. Ports of
// drivers outside that class (virtual null-modem pairs, and every port under
// Wine) are only COM names in the DOS device namespace; QueryDosDevice adds
// them.
#include <windows.h>
// initguid.h before devguid.h, so that the class GUIDs are defined here.
// clang-format off
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <algorithm>
#include <cwctype>
#include <string_view>
#include <vector>

#include "serial_port_list.h"

namespace ptztools {
namespace {

std::string utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

// "COM" and digits: the names a user types. LPT ports share the class.
bool isComName(std::wstring_view name)
{
    if (name.size() < 4 || std::towupper(name[0]) != L'C' || std::towupper(name[1]) != L'O' ||
        std::towupper(name[2]) != L'M')
        return false;
    return std::all_of(name.begin() + 3, name.end(),
                       [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// A REG_SZ property up to its terminator, or a REG_MULTI_SZ one whole with
// its strings' terminators; empty when absent.
std::wstring deviceProperty(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property)
{
    DWORD type = 0, size = 0;
    ::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    if (!::SetupDiGetDeviceRegistryPropertyW(
            set, &device, property, &type, reinterpret_cast<BYTE *>(buffer.data()), size, nullptr))
        return {};
    if (type == REG_SZ)
        return std::wstring(buffer.data());
    return std::wstring(buffer.data(), buffer.size() - 2);
}

std::wstring portName(HDEVINFO set, SP_DEVINFO_DATA &device)
{
    HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    DWORD type = 0, size = sizeof name - sizeof(wchar_t);
    const bool found = ::RegQueryValueExW(key, L"PortName", nullptr, &type,
                                          reinterpret_cast<BYTE *>(name), &size) == ERROR_SUCCESS &&
                       type == REG_SZ;
    ::RegCloseKey(key);
    return found ? std::wstring(name) : std::wstring();
}

// The four hex digits after "VID_" (or "PID_") in any of the hardware IDs.
std::optional<std::uint16_t> usbId(std::wstring_view ids, std::wstring_view tag)
{
    for (std::size_t at = ids.find(tag); at != std::wstring_view::npos;
         at = ids.find(tag, at + 1)) {
        std::wstring_view digits = ids.substr(at + tag.size(), 4);
        if (digits.size() == 4 && std::all_of(digits.begin(), digits.end(),
                                              [](wchar_t c) { return std::iswxdigit(c) != 0; }))
            return static_cast<std::uint16_t>(std::stoul(std::wstring(digits), nullptr, 16));
    }
    return std::nullopt;
}

void addSetupApiPorts(std::vector<SerialPortEntry> &ports)
{
    HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const std::wstring name = portName(set, device);
        if (!isComName(name))
            continue;
        SerialPortEntry port;
        port.name = utf8(name);
        port.description = utf8(deviceProperty(set, device, SPDRP_FRIENDLYNAME));
        if (port.description.empty())
            port.description = utf8(deviceProperty(set, device, SPDRP_DEVICEDESC));
        const std::wstring ids = deviceProperty(set, device, SPDRP_HARDWAREID);
        port.usbVendorId = usbId(ids, L"VID_");
        port.usbProductId = usbId(ids, L"PID_");
        if (!port.usbVendorId || !port.usbProductId)
            port.usbVendorId = port.usbProductId = std::nullopt;
        ports.push_back(std::move(port));
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

void addDosDevicePorts(std::vector<SerialPortEntry> &ports)
{
    std::vector<wchar_t> names(16384);
    while (::QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size())) == 0) {
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() > (1u << 22))
            return;
        names.resize(names.size() * 2);
    }
    for (const wchar_t *name = names.data(); *name != L'\0'; name += wcslen(name) + 1) {
        if (!isComName(name))
            continue;
        const std::string text = utf8(name);
        const bool known = std::any_of(ports.begin(), ports.end(), [&](const SerialPortEntry &p) {
            return _stricmp(p.name.c_str(), text.c_str()) == 0;
        });
        if (!known)
            ports.push_back({text, "serial port", std::nullopt, std::nullopt, ""});
    }
}

} // namespace

std::vector<SerialPortEntry> listSerialPorts()
{
    std::vector<SerialPortEntry> ports;
    addSetupApiPorts(ports);
    addDosDevicePorts(ports);
    std::sort(ports.begin(), ports.end(),
              [](const auto &a, const auto &b) { return naturalLess(a.name, b.name); });
    return ports;
}

PortOpenFailure classifyOpenError(int systemError)
{
    switch (static_cast<DWORD>(systemError)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return PortOpenFailure::Absent;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return PortOpenFailure::Busy;
    default:
        return PortOpenFailure::Other;
    }
}

} // namespace ptztools
