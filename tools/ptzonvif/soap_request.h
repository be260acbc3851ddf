// Reads a SOAP 1.2 request: the operation in its body, and the
// WS-Security UsernameToken in its header when there is one.
//
// The XML reader is rapidxml, which expands no entities beyond the five
// predefined ones and character references. Before it runs, a scan refuses
// document type declarations (SOAP allows none) and elements nested deeper
// than a SOAP request ever needs, so that neither entity tricks nor a
// recursion as deep as the body is long can reach the reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xml_element.h"

namespace ptzonvif {

struct UsernameToken {
    std::string username;
    std::string password;     // the digest, as sent (base64)
    std::string passwordType; // the Type attribute, empty when absent
    std::string nonce;        // base64, as sent
    std::string created;      // xsd:dateTime, as sent
};

struct SoapRequest {
    XmlElement operation; // the first element of the body
    std::optional<UsernameToken> token;
    // WS-Addressing headers (either version), empty when absent.
    std::string action;
    std::string messageId;
};

enum class RequestProblem {
    None,
    NotWellFormed,   // broken XML, a DTD, nesting too deep, a NUL byte
    VersionMismatch, // not a SOAP 1.2 envelope
    NoBody,          // no Body, or a Body without an element
    MustUnderstand,  // a header marked mustUnderstand that the gateway does not know
};

struct ParsedRequest {
    std::optional<SoapRequest> request;
    RequestProblem problem = RequestProblem::None;
    std::string detail; // for the fault's reason
};

// The deepest element nesting accepted, counted from the envelope.
inline constexpr int kMaxElementDepth = 32;

ParsedRequest parseSoapRequest(std::string_view body);

} // namespace ptzonvif
