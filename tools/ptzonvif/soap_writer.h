// Writes the gateway's SOAP 1.2 messages: an envelope around a body written
// by the operations, and the faults.
#pragma once

#include <string>
#include <string_view>

namespace ptzonvif {

// Text and attribute values with &, <, >, " and ' escaped; control
// characters other than tab and line ends dropped.
std::string xmlEscape(std::string_view text);

// An envelope declaring the prefixes every response uses: s (SOAP 1.2),
// tt (schema), tds (device), trt (media), tptz (PTZ), ter (errors).
std::string soapEnvelope(std::string_view body);

struct SoapFault {
    unsigned httpStatus = 400;
    std::string code;       // "s:Sender", "s:Receiver", "s:VersionMismatch", ...
    std::string subcode;    // "ter:NotAuthorized"; empty for none
    std::string detailCode; // a second subcode ("ter:NoProfile"); empty for none
    std::string reason;
};

std::string soapFaultEnvelope(const SoapFault &fault);

// The standard faults.
SoapFault notAuthorized();
SoapFault actionNotSupported(std::string reason = "Optional Action Not Implemented");
SoapFault invalidArgs(std::string reason);
SoapFault invalidArgVal(std::string detailCode, std::string reason);

} // namespace ptzonvif
