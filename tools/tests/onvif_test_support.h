// Requests as ONVIF clients write them, for the gateway's tests.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "username_token_check.h"

namespace ptzonvif::testing {

inline std::string isoCreated(std::chrono::system_clock::time_point when)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.123Z", &tm);
    return text;
}

// A UsernameToken header with a PasswordDigest, as the npm onvif client
// sends it.
inline std::string securityHeader(std::string_view user, std::string_view password,
                                  std::string_view nonce, const std::string &created)
{
    return "<s:Header><Security s:mustUnderstand=\"1\" "
           "xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>" +
           std::string(user) +
           "</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           passwordDigest(nonce, created, password) +
           "</Password><Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
           encodeBase64(nonce) +
           "</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-utility-1.0.xsd\">" +
           created + "</Created></UsernameToken></Security></s:Header>";
}

inline std::string envelope(std::string_view header, std::string_view body)
{
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\">" +
           std::string(header) + "<s:Body>" + std::string(body) + "</s:Body></s:Envelope>";
}

} // namespace ptzonvif::testing
