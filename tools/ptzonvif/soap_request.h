// Reads a SOAP 1.2 request: the operation in its body, and the
// WS-Security UsernameToken in its header when there is one.
//
// The XML reader is rapidxml, which expands no entities beyond the five
// predefined ones and character references. Before it runs, a scan refuses
// what is not UTF-8 text of XML characters (so that nothing echoed from a
// request is anything else), character references to anything else,
// document type declarations (SOAP allows none) and elements nested deeper
// than a SOAP request ever needs, so that neither entity tricks nor a
// recursion as deep as the body is long can reach the reader.
//
// Reading takes time linear in the request's size: namespace scopes are
// kept as views into the reader's buffer and never copied, and the
// attributes of an element, the namespace bindings in scope and the length
// of a namespace name are bounded.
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
    // Two Security headers, two UsernameTokens in one, or one of the fields
    // above twice: which one counts is anybody's guess, and nothing counts.
    bool ambiguous = false;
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
    NotWellFormed,   // broken XML, a DTD, nesting too deep, not UTF-8 XML text, over a bound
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
// The most attributes, namespace declarations included, on one element.
inline constexpr std::size_t kMaxAttributes = 128;
// The most namespace bindings in scope at once (declarations on an element
// and all its ancestors), the envelope's own included.
inline constexpr std::size_t kMaxNamespaceBindings = 128;
// The longest namespace name: every element carries a copy of its own. The
// longest a SOAP request uses has 81 bytes.
inline constexpr std::size_t kMaxNamespaceLength = 256;

ParsedRequest parseSoapRequest(std::string_view body);

} // namespace ptzonvif
