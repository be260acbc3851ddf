// Ports made for a test under Wine: devices of SetupAPI's Ports class, as a
// USB adapter's or a mainboard port's driver registers them, removed again
// when the object goes.
#pragma once

#include <windows.h>
// initguid.h before devguid.h, so that the class GUIDs are defined here.
// clang-format off
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ptztools {

struct FakePort {
    const wchar_t *portName;
    std::wstring friendlyName;
    std::wstring hardwareIds; // REG_MULTI_SZ: each ID ends in L'\0', one more ends the list
};

// Registers the ports on construction and removes them again.
class RegisteredPorts {
public:
    explicit RegisteredPorts(const std::vector<FakePort> &ports)
        : set_(::SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr))
    {
        for (const FakePort &port : ports) {
            SP_DEVINFO_DATA device{};
            device.cbSize = sizeof device;
            if (!::SetupDiCreateDeviceInfoW(set_, L"PORTS", &GUID_DEVCLASS_PORTS, nullptr, nullptr,
                                            DICD_GENERATE_ID, &device) ||
                !::SetupDiRegisterDeviceInfo(set_, &device, 0, nullptr, nullptr, nullptr)) {
                ADD_FAILURE() << "cannot register a device: error " << ::GetLastError();
                continue;
            }
            devices_.push_back(device);
            setProperty(device, SPDRP_FRIENDLYNAME, port.friendlyName + L'\0');
            setProperty(device, SPDRP_HARDWAREID, port.hardwareIds + L'\0');
            HKEY key = ::SetupDiCreateDevRegKeyW(set_, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                                 nullptr, nullptr);
            if (key == INVALID_HANDLE_VALUE) {
                ADD_FAILURE() << "cannot make the device key: error " << ::GetLastError();
                continue;
            }
            const std::wstring name = port.portName;
            ::RegSetValueExW(key, L"PortName", 0, REG_SZ,
                             reinterpret_cast<const BYTE *>(name.c_str()),
                             static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t)));
            ::RegCloseKey(key);
        }
    }
    ~RegisteredPorts()
    {
        for (SP_DEVINFO_DATA &device : devices_)
            ::SetupDiRemoveDevice(set_, &device);
        ::SetupDiDestroyDeviceInfoList(set_);
    }
    RegisteredPorts(const RegisteredPorts &) = delete;
    RegisteredPorts &operator=(const RegisteredPorts &) = delete;

private:
    void setProperty(SP_DEVINFO_DATA &device, DWORD property, const std::wstring &value)
    {
        ::SetupDiSetDeviceRegistryPropertyW(set_, &device, property,
                                            reinterpret_cast<const BYTE *>(value.data()),
                                            static_cast<DWORD>(value.size() * sizeof(wchar_t)));
    }

    HDEVINFO set_;
    std::vector<SP_DEVINFO_DATA> devices_;
};

} // namespace ptztools
