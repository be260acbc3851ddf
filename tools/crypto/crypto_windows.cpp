// The cryptography on Windows: the system's CNG (bcrypt.dll) for the hashes
// and random numbers, crypt32.dll for base64.
#include "crypto.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "windows_error.h"

namespace ptztools::crypto {
namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

[[noreturn]] void fail(const char *what, NTSTATUS status)
{
    throw std::runtime_error(std::string("Windows computes no ") + what + " (CNG status 0x" + [&] {
        std::string hex;
        const auto code = static_cast<unsigned long>(status);
        for (int shift = 28; shift >= 0; shift -= 4)
            hex += "0123456789abcdef"[(code >> shift) & 0xF];
        return hex;
    }() + ")");
}

// An algorithm provider of CNG, opened once for the program's life: opening
// one costs more than hashing a request, and a provider serves any thread.
class Provider {
public:
    Provider(const wchar_t *algorithm, ULONG flags)
    {
        status_ = BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, flags);
    }
    Provider(const Provider &) = delete;
    Provider &operator=(const Provider &) = delete;
    ~Provider()
    {
        if (succeeded(status_))
            BCryptCloseAlgorithmProvider(handle_, 0);
    }
    BCRYPT_ALG_HANDLE handle(const char *what) const
    {
        if (!succeeded(status_))
            fail(what, status_);
        return handle_;
    }

private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
    NTSTATUS status_ = 0;
};

const Provider &sha1Provider()
{
    static const Provider provider(BCRYPT_SHA1_ALGORITHM, 0);
    return provider;
}

const Provider &sha256Provider()
{
    static const Provider provider(BCRYPT_SHA256_ALGORITHM, 0);
    return provider;
}

const Provider &hmacSha256Provider()
{
    static const Provider provider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return provider;
}

// One hash computation: the secret (HMAC's key) or none, the parts, the
// digest. The system keeps the hash object's memory (Windows 8 and later).
template <std::size_t N>
std::array<unsigned char, N> hashOf(const Provider &provider, const char *what,
                                    std::string_view secret,
                                    std::initializer_list<std::string_view> parts)
{
    if (secret.size() > ULONG_MAX)
        throw std::runtime_error(std::string("Windows computes no ") + what +
                                 ": the key is too long");
    BCRYPT_HASH_HANDLE hash = nullptr;
    NTSTATUS status = BCryptCreateHash(
        provider.handle(what), &hash, nullptr, 0,
        secret.empty() ? nullptr : reinterpret_cast<PUCHAR>(const_cast<char *>(secret.data())),
        static_cast<ULONG>(secret.size()), 0);
    if (!succeeded(status))
        fail(what, status);
    std::array<unsigned char, N> digest{};
    for (std::string_view part : parts) {
        while (succeeded(status) && !part.empty()) {
            const auto length = static_cast<ULONG>(std::min<std::size_t>(part.size(), ULONG_MAX));
            status = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char *>(part.data())),
                                    length, 0);
            part.remove_prefix(length);
        }
    }
    if (succeeded(status))
        status = BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    BCryptDestroyHash(hash);
    if (!succeeded(status))
        fail(what, status);
    return digest;
}

} // namespace

Sha1Digest sha1(std::string_view bytes) { return hashOf<20>(sha1Provider(), "SHA-1", {}, {bytes}); }

Sha256Digest sha256(std::initializer_list<std::string_view> parts)
{
    return hashOf<32>(sha256Provider(), "SHA-256", {}, parts);
}

Sha256Digest hmacSha256(std::string_view key, std::string_view message)
{
    // HMAC pads its key with zero bytes to the hash's block: a key of no
    // bytes is the same key as one zero byte, which CNG is given instead.
    static constexpr char kNoKey[1] = {};
    return hashOf<32>(hmacSha256Provider(), "HMAC-SHA-256",
                      key.empty() ? std::string_view(kNoKey, 1) : key, {message});
}

bool fillRandom(std::span<unsigned char> out)
{
    if (out.empty())
        return true; // CNG takes no buffer of no bytes
    return out.size() <= ULONG_MAX &&
           succeeded(BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    volatile unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differ = differ | static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

void wipe(std::span<char> secret) { SecureZeroMemory(secret.data(), secret.size()); }

std::string encodeBase64(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto *data = reinterpret_cast<const BYTE *>(bytes.data());
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD length = 0;
    if (!CryptBinaryToStringA(data, size, kFlags, nullptr, &length))
        throw std::runtime_error("Windows encodes no base64: " + windowsErrorText(GetLastError()));
    std::string out(length, '\0');
    if (!CryptBinaryToStringA(data, size, kFlags, out.data(), &length))
        throw std::runtime_error("Windows encodes no base64: " + windowsErrorText(GetLastError()));
    out.resize(length); // the length without the terminating zero
    return out;
}

std::string detail::decodeCheckedBase64(std::string_view text)
{
    std::string out(text.size() / 4 * 3, '\0');
    auto length = static_cast<DWORD>(out.size());
    if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE *>(out.data()), &length, nullptr, nullptr))
        throw std::runtime_error("Windows decodes no base64: " + windowsErrorText(GetLastError()));
    out.resize(length);
    return out;
}

} // namespace ptztools::crypto
