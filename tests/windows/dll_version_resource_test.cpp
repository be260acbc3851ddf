// The version resource as Windows Explorer and the host's diagnostics read
// it: the fixed version numbers and the strings of the language that the
// translation table names, all following the project version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "driver_dll.h"

namespace {

std::wstring widened(const std::string &text) { return {text.begin(), text.end()}; }

// The DLL's version resource, read from the file the loader found.
std::vector<unsigned char> versionResource()
{
    const pwc_test::DriverDll dll;
    if (dll.module() == nullptr) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    if (GetModuleFileNameW(dll.module(), path, MAX_PATH) == 0) {
        return {};
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    std::vector<unsigned char> data(size);
    if (size == 0 || !GetFileVersionInfoW(path, 0, size, data.data())) {
        return {};
    }
    return data;
}

TEST(WindowsDllVersion, FixedInfoCarriesTheProjectVersion)
{
    std::vector<unsigned char> data = versionResource();
    ASSERT_FALSE(data.empty()) << "no version resource";

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    for (const auto &[which, high, low] :
         {std::tuple{"file", fixed->dwFileVersionMS, fixed->dwFileVersionLS},
          std::tuple{"product", fixed->dwProductVersionMS, fixed->dwProductVersionLS}}) {
        EXPECT_EQ(HIWORD(high), PWC_VERSION_MAJOR) << which;
        EXPECT_EQ(LOWORD(high), PWC_VERSION_MINOR) << which;
        EXPECT_EQ(HIWORD(low), PWC_VERSION_PATCH) << which;
        EXPECT_EQ(LOWORD(low), 0) << which;
    }
}

TEST(WindowsDllVersion, StringsOfItsLanguageNameTheDriverAndItsVersion)
{
    std::vector<unsigned char> data = versionResource();
    ASSERT_FALSE(data.empty()) << "no version resource";

    struct Translation {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void **>(&translations), &length));
    ASSERT_GE(length, sizeof(Translation));
    wchar_t block[32];
    std::swprintf(block, 32, L"\\StringFileInfo\\%04x%04x\\", translations[0].language,
                  translations[0].codePage);

    const auto value = [&](const wchar_t *key) -> std::wstring {
        wchar_t *text = nullptr;
        UINT characters = 0;
        const std::wstring path = std::wstring(block) + key;
        if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void **>(&text),
                            &characters) ||
            text == nullptr) {
            return L"(missing)";
        }
        return text;
    };

    const std::wstring version = widened(PWC_VERSION);
    EXPECT_EQ(value(L"FileVersion"), version);
    EXPECT_EQ(value(L"ProductVersion"), version);
    EXPECT_EQ(value(L"OriginalFilename"), widened(pwc_test::driverFileName));
    for (const wchar_t *key : {L"FileDescription", L"ProductName"}) {
        EXPECT_NE(value(key).find(L"WV-CS850"), std::wstring::npos)
            << "not naming the camera: " << value(key);
    }
}

} // namespace
