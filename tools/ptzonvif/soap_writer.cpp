#include "soap_writer.h"

#include "onvif_namespaces.h"

namespace ptzonvif {

std::string xmlEscape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
                out += c;
        }
    }
    return out;
}

std::string soapEnvelope(std::string_view body)
{
    std::string out = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    out += R"(<s:Envelope xmlns:s=")";
    out += ns::kSoapEnvelope;
    out += R"(" xmlns:tt=")";
    out += ns::kSchema;
    out += R"(" xmlns:tds=")";
    out += ns::kDevice;
    out += R"(" xmlns:trt=")";
    out += ns::kMedia;
    out += R"(" xmlns:tptz=")";
    out += ns::kPtz;
    out += R"(" xmlns:ter=")";
    out += ns::kError;
    out += R"("><s:Body>)";
    out += body;
    out += "</s:Body></s:Envelope>";
    return out;
}

std::string soapFaultEnvelope(const SoapFault &fault)
{
    std::string body = "<s:Fault><s:Code><s:Value>" + fault.code + "</s:Value>";
    if (!fault.subcode.empty()) {
        body += "<s:Subcode><s:Value>" + fault.subcode + "</s:Value>";
        if (!fault.detailCode.empty())
            body += "<s:Subcode><s:Value>" + fault.detailCode + "</s:Value></s:Subcode>";
        body += "</s:Subcode>";
    }
    body += "</s:Code><s:Reason><s:Text xml:lang=\"en\">" + xmlEscape(fault.reason) +
            "</s:Text></s:Reason></s:Fault>";
    return soapEnvelope(body);
}

SoapFault notAuthorized()
{
    return {400, "s:Sender", "ter:NotAuthorized", "", "Sender not Authorized"};
}

SoapFault actionNotSupported(std::string reason)
{
    return {500, "s:Receiver", "ter:ActionNotSupported", "", std::move(reason)};
}

SoapFault invalidArgs(std::string reason)
{
    return {400, "s:Sender", "ter:InvalidArgs", "", std::move(reason)};
}

SoapFault invalidArgVal(std::string detailCode, std::string reason)
{
    return {400, "s:Sender", "ter:InvalidArgVal", std::move(detailCode), std::move(reason)};
}

} // namespace ptzonvif
