#include "soap_request.h"

#include <rapidxml/rapidxml.hpp>

#include <map>
#include <vector>

#include "onvif_namespaces.h"

namespace ptzonvif {
namespace {

// Walks the markup once, tracking quotes inside tags, and reports what the
// reader must not be given.
std::optional<std::string> unsafeMarkup(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return "NUL byte in the request";
    int depth = 0;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        auto skipTo = [&](std::string_view end) {
            const auto found = text.find(end, at);
            at = found == std::string_view::npos ? text.size() : found + end.size();
        };
        if (rest.starts_with("<!--")) {
            skipTo("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipTo("]]>");
        } else if (rest.starts_with("<?")) {
            skipTo("?>");
        } else if (rest.starts_with("<!")) {
            return "document type declarations are not accepted";
        } else if (rest.starts_with("</")) {
            --depth;
            skipTo(">");
        } else {
            char quote = 0;
            std::size_t end = at + 1;
            for (; end < text.size(); ++end) {
                const char c = text[end];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (end >= text.size())
                return std::nullopt; // unterminated: the reader reports it
            if (text[end - 1] != '/' && ++depth > kMaxElementDepth)
                return "elements nested too deep";
            at = end + 1;
        }
    }
    return std::nullopt;
}

using Node = rapidxml::xml_node<char>;
using Scope = std::map<std::string, std::string, std::less<>>; // prefix -> namespace

std::string_view nameOf(const Node &node) { return {node.name(), node.name_size()}; }

std::string_view prefixOf(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qualified.substr(0, colon);
}

std::string_view localOf(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

struct Converter {
    std::string unboundPrefix;

    XmlElement convert(const Node &node, Scope scope)
    {
        XmlElement element;
        for (auto *a = node.first_attribute(); a != nullptr; a = a->next_attribute()) {
            const std::string_view name{a->name(), a->name_size()};
            const std::string_view value{a->value(), a->value_size()};
            if (name == "xmlns")
                scope[""] = std::string(value);
            else if (name.starts_with("xmlns:"))
                scope[std::string(name.substr(6))] = std::string(value);
        }
        for (auto *a = node.first_attribute(); a != nullptr; a = a->next_attribute()) {
            const std::string_view name{a->name(), a->name_size()};
            if (name == "xmlns" || name.starts_with("xmlns:"))
                continue;
            element.attributes.emplace_back(std::string(localOf(name)),
                                            std::string(a->value(), a->value_size()));
        }
        const std::string_view qualified = nameOf(node);
        const std::string_view prefix = prefixOf(qualified);
        const auto bound = scope.find(prefix);
        if (bound != scope.end())
            element.ns = bound->second;
        else if (!prefix.empty() && unboundPrefix.empty())
            unboundPrefix = std::string(prefix);
        element.name = std::string(localOf(qualified));
        for (auto *c = node.first_node(); c != nullptr; c = c->next_sibling()) {
            if (c->type() == rapidxml::node_element)
                element.children.push_back(convert(*c, scope));
            else if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata)
                element.text.append(c->value(), c->value_size());
        }
        return element;
    }
};

bool isTrue(const std::string *value)
{
    if (value == nullptr)
        return false;
    const auto v = trimmed(*value);
    return v == "1" || v == "true";
}

std::optional<UsernameToken> readToken(const XmlElement &security)
{
    const XmlElement *token = security.child(ns::kWsse, "UsernameToken");
    if (token == nullptr)
        return std::nullopt;
    UsernameToken result;
    if (const XmlElement *e = token->child(ns::kWsse, "Username"))
        result.username = std::string(trimmed(e->text));
    if (const XmlElement *e = token->child(ns::kWsse, "Password")) {
        result.password = std::string(trimmed(e->text));
        if (const std::string *type = e->attribute("Type"))
            result.passwordType = std::string(trimmed(*type));
    }
    if (const XmlElement *e = token->child(ns::kWsse, "Nonce"))
        result.nonce = std::string(trimmed(e->text));
    if (const XmlElement *e = token->child(ns::kWsu, "Created"))
        result.created = std::string(trimmed(e->text));
    return result;
}

} // namespace

ParsedRequest parseSoapRequest(std::string_view body)
{
    ParsedRequest parsed;
    if (auto unsafe = unsafeMarkup(body)) {
        parsed.problem = RequestProblem::NotWellFormed;
        parsed.detail = *unsafe;
        return parsed;
    }
    std::vector<char> buffer(body.begin(), body.end());
    buffer.push_back('\0');
    rapidxml::xml_document<char> document;
    try {
        document.parse<rapidxml::parse_validate_closing_tags>(buffer.data());
    } catch (const rapidxml::parse_error &e) {
        parsed.problem = RequestProblem::NotWellFormed;
        parsed.detail = std::string("XML not well-formed: ") + e.what();
        return parsed;
    }
    const Node *root = document.first_node();
    if (root == nullptr) {
        parsed.problem = RequestProblem::NotWellFormed;
        parsed.detail = "no root element";
        return parsed;
    }
    Converter converter;
    const XmlElement envelope =
        converter.convert(*root, Scope{{"xml", "http://www.w3.org/XML/1998/namespace"}});
    if (!converter.unboundPrefix.empty()) {
        parsed.problem = RequestProblem::NotWellFormed;
        parsed.detail = "namespace prefix " + converter.unboundPrefix + " is not declared";
        return parsed;
    }
    if (envelope.name != "Envelope" || envelope.ns != ns::kSoapEnvelope) {
        parsed.problem = RequestProblem::VersionMismatch;
        parsed.detail = "not a SOAP 1.2 envelope";
        return parsed;
    }
    SoapRequest request;
    if (const XmlElement *header = envelope.child(ns::kSoapEnvelope, "Header")) {
        for (const XmlElement &entry : header->children) {
            if (entry.ns == ns::kWsse && entry.name == "Security") {
                request.token = readToken(entry);
            } else if (entry.ns == ns::kAddressing || entry.ns == ns::kAddressing2005) {
                if (entry.name == "Action")
                    request.action = std::string(trimmed(entry.text));
                else if (entry.name == "MessageID")
                    request.messageId = std::string(trimmed(entry.text));
            } else if (isTrue(entry.attribute("mustUnderstand"))) {
                parsed.problem = RequestProblem::MustUnderstand;
                parsed.detail = "header " + entry.name + " is not understood";
                return parsed;
            }
        }
    }
    const XmlElement *soapBody = envelope.child(ns::kSoapEnvelope, "Body");
    if (soapBody == nullptr || soapBody->children.empty()) {
        parsed.problem = RequestProblem::NoBody;
        parsed.detail = "the envelope has no operation in its body";
        return parsed;
    }
    request.operation = soapBody->children.front();
    parsed.request = std::move(request);
    return parsed;
}

} // namespace ptzonvif
