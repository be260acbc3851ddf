// ptzhost.exe and ptzmon.exe as a user on Windows meets them: their version
// resources as Explorer reads them, and `ports` listing a USB adapter that
// the test registers the way its driver would.
#include "registered_ports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ptztools {
namespace {

const std::vector<std::wstring> kPrograms{L"ptzhost", L"ptzmon"};

// A program of this build: it lies next to this test program.
std::wstring besideMe(const std::wstring &file)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring me(path, length);
    return me.substr(0, me.find_last_of(L"\\/") + 1) + file;
}

std::string narrowed(const std::wstring &text) { return {text.begin(), text.end()}; }

// Runs a program and gives what it wrote to standard output, or "(failed)".
std::string outputOf(const std::wstring &commandLine, DWORD &status)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return "(failed)";
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring line = commandLine;
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          nullptr, &start, &process) != 0;
    ::CloseHandle(writeEnd);
    std::string out;
    char buffer[4096];
    DWORD n = 0;
    while (started && ::ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
        out.append(buffer, n);
    ::CloseHandle(readEnd);
    if (!started)
        return "(failed)";
    ::WaitForSingleObject(process.hProcess, 60000);
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return out;
}

TEST(WindowsPrograms, VersionResourcesNameTheProgramAndTheProjectVersion)
{
    for (const std::wstring &program : kPrograms) {
        SCOPED_TRACE(narrowed(program));
        const std::wstring path = besideMe(program + L".exe");
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource";
        std::vector<unsigned char> data(size);
        ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(
            ::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
        EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), PWC_VERSION_MAJOR);
        EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), PWC_VERSION_MINOR);
        EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), PWC_VERSION_PATCH);

        const auto value = [&](const wchar_t *key) -> std::wstring {
            wchar_t *text = nullptr;
            UINT characters = 0;
            const std::wstring at = std::wstring(L"\\StringFileInfo\\040904b0\\") + key;
            if (!::VerQueryValueW(data.data(), at.c_str(), reinterpret_cast<void **>(&text),
                                  &characters) ||
                text == nullptr)
                return L"(missing)";
            return text;
        };
        EXPECT_EQ(narrowed(value(L"FileVersion")), PWC_VERSION);
        EXPECT_EQ(value(L"OriginalFilename"), program + L".exe");
        EXPECT_EQ(value(L"FileDescription").rfind(program + L": ", 0), 0u)
            << narrowed(value(L"FileDescription"));
    }
}

TEST(WindowsPrograms, PortsListsAUsbAdapterWithItsNameAndIds)
{
    RegisteredPorts registered({{L"COM15", L"USB Serial Port (COM15)",
                                 std::wstring(L"FTDIBUS\\COMPORT&VID_0403&PID_6015\0", 34)}});
    for (const std::wstring &program : kPrograms) {
        SCOPED_TRACE(narrowed(program));
        DWORD status = 99;
        const std::string out = outputOf(L"\"" + besideMe(program + L".exe") + L"\" ports", status);
        EXPECT_EQ(status, 0u) << out;
        const std::size_t at = out.find("USB Serial Port (COM15)  USB 0403:6015");
        ASSERT_NE(at, std::string::npos) << out;
        // The line starts with the name to type.
        const std::size_t line = out.rfind('\n', at);
        EXPECT_EQ(out.compare(line == std::string::npos ? 0 : line + 1, 6, "COM15 "), 0) << out;
    }
}

} // namespace
} // namespace ptztools
