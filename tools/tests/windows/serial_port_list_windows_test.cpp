// The Windows port listing under Wine, on ports made for the test: devices
// of SetupAPI's Ports class as a USB adapter's and a mainboard port's
// drivers register them (and a printer port, which is not listed), and COM
// names in the DOS device namespace with no such device, as Wine's own ports
// and virtual null-modem pairs are.
#include "registered_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "port_entry_printer.h"
#include "serial_port_list.h"

namespace ptztools {
namespace {

// A COM name in the DOS device namespace, for the test's lifetime.
class DosDevice {
public:
    explicit DosDevice(const wchar_t *name) : name_(name)
    {
        EXPECT_TRUE(::DefineDosDeviceW(DDD_RAW_TARGET_PATH, name_, L"\\Device\\Null"))
            << "error " << ::GetLastError();
    }
    ~DosDevice()
    {
        ::DefineDosDeviceW(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE,
                           name_, L"\\Device\\Null");
    }
    DosDevice(const DosDevice &) = delete;
    DosDevice &operator=(const DosDevice &) = delete;

private:
    const wchar_t *name_;
};

std::vector<SerialPortEntry> named(const std::vector<SerialPortEntry> &ports,
                                   const std::vector<std::string> &names)
{
    std::vector<SerialPortEntry> found;
    for (const auto &port : ports)
        if (std::find(names.begin(), names.end(), port.name) != names.end())
            found.push_back(port);
    return found;
}

TEST(WindowsPortList, SetupApiNamesAndUsbIdsThenTheOtherComNamesInNaturalOrder)
{
    RegisteredPorts registered({
        {L"COM12", L"Communications Port (COM12)", std::wstring(L"ACPI\\PNP0501\0*PNP0501\0", 22)},
        {L"COM9", L"USB Serial Port (COM9)",
         std::wstring(L"FTDIBUS\\COMPORT&VID_0403&PID_6001\0", 34)},
        {L"LPT3", L"Printer Port (LPT3)", std::wstring(L"ACPI\\PNP0400\0", 13)},
    });
    // COM9 also has a DOS name, as a real port does: listed once, with the
    // device's names. (Wine's DefineDosDevice mangles names of five or more
    // characters, hence COM8.)
    DosDevice com9(L"COM9"), com8(L"COM8");

    const auto all = listSerialPorts();
    const std::vector<SerialPortEntry> expected{
        {"COM8", "serial port", std::nullopt, std::nullopt, ""},
        {"COM9", "USB Serial Port (COM9)", 0x0403, 0x6001, ""},
        {"COM12", "Communications Port (COM12)", std::nullopt, std::nullopt, ""},
    };
    EXPECT_EQ(named(all, {"COM8", "COM9", "COM12", "LPT3"}), expected) << formatPortList(all);
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_TRUE(naturalLess(all[i - 1].name, all[i].name)) << formatPortList(all);
}

TEST(WindowsPortList, OpenErrorsOfWindowsSayAbsentOrBusy)
{
    struct Case {
        DWORD error;
        PortOpenFailure failure;
    };
    for (const Case &c : {Case{ERROR_FILE_NOT_FOUND, PortOpenFailure::Absent},
                          Case{ERROR_PATH_NOT_FOUND, PortOpenFailure::Absent},
                          Case{ERROR_ACCESS_DENIED, PortOpenFailure::Busy},
                          Case{ERROR_SHARING_VIOLATION, PortOpenFailure::Busy},
                          Case{ERROR_INVALID_PARAMETER, PortOpenFailure::Other}})
        EXPECT_EQ(classifyOpenError(static_cast<int>(c.error)), c.failure) << c.error;
    // What CreateFile gives for a port that is not there.
    HANDLE h = ::CreateFileW(L"\\\\.\\COM250", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(classifyOpenError(static_cast<int>(::GetLastError())), PortOpenFailure::Absent);
}

} // namespace
} // namespace ptztools
