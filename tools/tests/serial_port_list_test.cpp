// The port listing: on Linux read from a small sysfs and /dev tree made in
// the build directory, laid out as the kernel lays out an FTDI adapter, a
// CDC-ACM adapter, a real and an empty 16550 slot, a virtual console and an
// adapter whose /dev node is gone. The listing's text and the open errors
// are checked on every platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "port_entry_printer.h"
#include "serial_port_list.h"

namespace ptztools {
namespace {

TEST(SerialPortList, NaturalOrderReadsNumbersAsNumbers)
{
    const std::vector<std::string> sorted{"/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyS10",
                                          "/dev/ttyUSB0", "COM1",       "com2",
                                          "COM3",         "COM10",      "COM100"};
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(naturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " " << sorted[j];
}

TEST(SerialPortList, OneAlignedLinePerPort)
{
    const std::vector<SerialPortEntry> ports{
        {"COM3", "USB Serial Port (COM3)", 0x0403, 0x6001, ""},
        {"COM10", "", std::nullopt, std::nullopt, ""},
        {"/dev/ttyUSB0", "FTDI FT232R USB UART", 0x0403, 0x6001,
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"}};
    EXPECT_EQ(formatPortList(ports), "COM3          USB Serial Port (COM3)  USB 0403:6001\n"
                                     "COM10         serial port\n"
                                     "/dev/ttyUSB0  FTDI FT232R USB UART  USB 0403:6001  "
                                     "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0\n");
    EXPECT_EQ(formatPortList({}), "no serial ports found\n");
    EXPECT_EQ(formatPortListJson({ports[0], ports[1]}),
              R"j({"description":"USB Serial Port (COM3)","event":"port","port":"COM3",)j"
              R"j("usb_product_id":"6001","usb_vendor_id":"0403"})j"
              "\n"
              R"({"description":"","event":"port","port":"COM10"})"
              "\n");
}

TEST(SerialPortList, OpenErrorsSayAbsentOrBusyAndNameThePortsThatExist)
{
    const std::vector<SerialPortEntry> two{{"COM3", "", {}, {}, ""}, {"COM7", "", {}, {}, ""}};
    struct Case {
        PortOpenFailure failure;
        std::vector<SerialPortEntry> ports;
        const char *message;
    };
    for (const Case &c : {
             Case{PortOpenFailure::Absent, two, "COM5: no such port (the ports here: COM3, COM7)"},
             Case{PortOpenFailure::Absent,
                  {},
                  "COM5: no such port (this machine shows no serial ports)"},
             Case{PortOpenFailure::Busy, two,
                  "COM5: busy, another program has it open (the ports here: COM3, COM7)"},
             Case{PortOpenFailure::Other, two, "COM5: cannot open: it broke"},
         })
        EXPECT_EQ(portOpenMessage("COM5", c.failure, "it broke", c.ports), c.message);
}

TEST(SerialPortList, ComPortsOpenUnderTheirDeviceNamesOnWindows)
{
#ifdef _WIN32
    const std::vector<std::pair<std::string, std::string>> names{
        {"COM3", "\\\\.\\COM3"},
        {"COM10", "\\\\.\\COM10"},
        {"com256", "\\\\.\\com256"},
        {"\\\\.\\COM10", "\\\\.\\COM10"},
        {"COM", "COM"},
        {"COM1x", "COM1x"},
        {"tcp:host:1", "tcp:host:1"},
        {"C:\\ports\\COM1", "C:\\ports\\COM1"}};
#else
    const std::vector<std::pair<std::string, std::string>> names{{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                                                                 {"COM3", "COM3"}};
#endif
    for (const auto &[typed, opened] : names)
        EXPECT_EQ(systemDeviceName(typed), opened) << typed;
}

#ifndef _WIN32
namespace fs = std::filesystem;

class SysfsFixture {
public:
    SysfsFixture()
    {
        std::string pattern = std::string(PTZ_TEST_SCRATCH) + "/sysfs-XXXXXX";
        root_ = ::mkdtemp(pattern.data());
        const std::string usb = "sys/devices/pci0000:00/0000:00:14.0/usb1";
        // FTDI: the tty's device is the usb-serial port below the interface.
        file(usb + "/1-2/idVendor", "0403\n");
        file(usb + "/1-2/idProduct", "6001\n");
        file(usb + "/1-2/manufacturer", "FTDI\n");
        file(usb + "/1-2/product", "FT232R USB UART\n");
        tty("ttyUSB0", usb + "/1-2/1-2:1.0/ttyUSB0");
        file("dev/ttyUSB0", "");
        link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0", "../../ttyUSB0");
        // CDC-ACM: the tty's device is the interface itself; the product name
        // already starts with the maker's.
        file(usb + "/1-3/idVendor", "2341\n");
        file(usb + "/1-3/idProduct", "0043\n");
        file(usb + "/1-3/manufacturer", "Arduino\n");
        file(usb + "/1-3/product", "Arduino Uno\n");
        tty("ttyACM0", usb + "/1-3/1-3:1.0");
        file("dev/ttyACM0", "");
        // Adapter unplugged while sysfs still shows it: no /dev node.
        file(usb + "/1-4/idVendor", "067b\n");
        file(usb + "/1-4/idProduct", "2303\n");
        tty("ttyUSB1", usb + "/1-4/1-4:1.0/ttyUSB1");
        // A 16550 on the mainboard, and a slot of the same driver with no UART.
        tty("ttyS0", "sys/devices/pnp0/00:00/00:00:0/00:00:0.0");
        file("sys/class/tty/ttyS0/type", "4\n");
        file("dev/ttyS0", "");
        tty("ttyS1", "sys/devices/platform/serial8250/serial8250:0/serial8250:0.1");
        file("sys/class/tty/ttyS1/type", "0\n");
        file("dev/ttyS1", "");
        // A virtual console: no device at all.
        fs::create_directories(root_ / "sys/devices/virtual/tty/tty1");
        link("sys/class/tty/tty1", "../../devices/virtual/tty/tty1");
        file("dev/tty1", "");
    }
    ~SysfsFixture()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path &root() const { return root_; }

private:
    void file(const std::string &path, const std::string &text)
    {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << text;
    }
    void link(const std::string &path, const std::string &target)
    {
        fs::create_directories((root_ / path).parent_path());
        fs::create_symlink(target, root_ / path);
    }
    // As the kernel links them: /sys/class/tty/NAME is the class directory
    // below the device, and its `device` link points back up.
    void tty(const std::string &name, const std::string &device)
    {
        const std::string classDir = device + "/tty/" + name;
        fs::create_directories(root_ / classDir);
        link("sys/class/tty/" + name, "../../" + classDir.substr(4));
        fs::create_symlink("../../../" + fs::path(device).filename().string(),
                           root_ / classDir / "device");
    }

    fs::path root_;
};

TEST(SerialPortList, LinuxListingFromSysfsAndById)
{
    SysfsFixture fixture;
    const std::vector<SerialPortEntry> expected{
        {"/dev/ttyACM0", "Arduino Uno", 0x2341, 0x0043, ""},
        {"/dev/ttyS0", "serial port", std::nullopt, std::nullopt, ""},
        {"/dev/ttyUSB0", "FTDI FT232R USB UART", 0x0403, 0x6001,
         "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0"},
    };
    const auto found = listSerialPortsUnder(fixture.root());
    EXPECT_EQ(found, expected) << formatPortList(found);
}

TEST(SerialPortList, LinuxListingOfAnEmptyTreeIsEmpty)
{
    std::string pattern = std::string(PTZ_TEST_SCRATCH) + "/empty-XXXXXX";
    const fs::path root = ::mkdtemp(pattern.data());
    EXPECT_TRUE(listSerialPortsUnder(root).empty());
    fs::remove_all(root);
}
#endif

} // namespace
} // namespace ptztools
