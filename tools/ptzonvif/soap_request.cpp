#include "soap_request.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "onvif_namespaces.h"
#include "utf8_text.h"

namespace ptzonvif {
namespace {

// A character reference that names no XML character ("&#0;", "&#xD800;"):
// the reader would put its bytes into the text as they come.
std::optional<std::string> badReference(std::string_view text)
{
    std::size_t at = 0;
    while ((at = text.find("&#", at)) != std::string_view::npos) {
        at += 2;
        const bool hex = at < text.size() && text[at] == 'x';
        at += hex ? 1 : 0;
        char32_t code = 0;
        const std::size_t start = at;
        for (; at < text.size() && text[at] != ';'; ++at) {
            const char c = text[at];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return "malformed character reference";
            code =
                std::min<char32_t>(code * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
        }
        if (at == start || at == text.size())
            return "malformed character reference";
        if (!isXmlChar(code))
            return "character reference to no XML character";
    }
    return std::nullopt;
}

// Walks the markup once, tracking quotes inside tags, and reports what the
// reader must not be given.
std::optional<std::string> unsafeMarkup(std::string_view text)
{
    if (const auto bad = firstNonXmlByte(text))
        return "byte " + std::to_string(*bad) + " is not UTF-8 text of XML characters";
    int depth = 0;
    std::size_t at = 0, textStart = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        if (auto bad = badReference(text.substr(textStart, at - textStart)))
            return bad;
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
            if (auto bad = badReference(text.substr(at, end - at)))
                return bad;
            at = end + 1;
        }
        textStart = at;
    }
    return badReference(text.substr(std::min(textStart, text.size())));
}

using Node = rapidxml::xml_node<char>;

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
    // The bindings in scope: for each prefix (empty for the default
    // namespace) its namespaces, innermost last, all viewing the reader's
    // buffer. An element's own bindings are taken off when it ends, so
    // that no scope is ever copied and a look-up costs the same at any
    // depth.
    std::unordered_map<std::string_view, std::vector<std::string_view>> bindings{
        {"xml", {"http://www.w3.org/XML/1998/namespace"}}};
    std::vector<std::string_view> declared; // the prefix of each binding in scope, in order
    std::string_view unboundPrefix;         // the first prefix used and never declared
    std::string overBound;                  // which bound a request went over

    std::string_view resolve(std::string_view prefix)
    {
        const auto found = bindings.find(prefix);
        if (found != bindings.end() && !found->second.empty())
            return found->second.back();
        if (!prefix.empty() && unboundPrefix.empty())
            unboundPrefix = prefix;
        return {};
    }

    void bind(std::string_view prefix, std::string_view uri)
    {
        if (uri.size() > kMaxNamespaceLength) {
            overBound =
                "a namespace name longer than " + std::to_string(kMaxNamespaceLength) + " bytes";
            return;
        }
        if (declared.size() == kMaxNamespaceBindings) {
            overBound = "more than " + std::to_string(kMaxNamespaceBindings) +
                        " namespace bindings in scope";
            return;
        }
        bindings[prefix].push_back(uri);
        declared.push_back(prefix);
    }

    XmlElement convert(const Node &node)
    {
        XmlElement element;
        const std::size_t outer = declared.size();
        std::size_t attributes = 0;
        for (auto *a = node.first_attribute(); a != nullptr && overBound.empty();
             a = a->next_attribute()) {
            if (++attributes > kMaxAttributes) {
                overBound =
                    "more than " + std::to_string(kMaxAttributes) + " attributes on one element";
                break;
            }
            const std::string_view name{a->name(), a->name_size()};
            const std::string_view value{a->value(), a->value_size()};
            if (name == "xmlns")
                bind("", value);
            else if (name.starts_with("xmlns:"))
                bind(name.substr(6), value);
            else
                element.attributes.emplace_back(std::string(localOf(name)), std::string(value));
        }
        if (overBound.empty()) {
            const std::string_view qualified = nameOf(node);
            element.ns = std::string(resolve(prefixOf(qualified)));
            element.name = std::string(localOf(qualified));
        }
        std::size_t children = 0;
        for (auto *c = node.first_node(); c != nullptr; c = c->next_sibling())
            children += c->type() == rapidxml::node_element ? 1 : 0;
        element.children.reserve(children); // one allocation, however many
        for (auto *c = node.first_node(); c != nullptr && overBound.empty();
             c = c->next_sibling()) {
            if (c->type() == rapidxml::node_element)
                element.children.push_back(convert(*c));
            else if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata)
                element.text.append(c->value(), c->value_size());
        }
        while (declared.size() > outer) {
            bindings[declared.back()].pop_back();
            declared.pop_back();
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

// The one child of that name, and whether there were more.
const XmlElement *onlyChild(const XmlElement &parent, std::string_view childNs,
                            std::string_view name, bool &ambiguous)
{
    const XmlElement *found = nullptr;
    for (const XmlElement &c : parent.children) {
        if (c.ns != childNs || c.name != name)
            continue;
        ambiguous = ambiguous || found != nullptr;
        found = found == nullptr ? &c : found;
    }
    return found;
}

std::optional<UsernameToken> readToken(const XmlElement &security)
{
    bool ambiguous = false;
    const XmlElement *token = onlyChild(security, ns::kWsse, "UsernameToken", ambiguous);
    if (token == nullptr)
        return std::nullopt;
    UsernameToken result;
    if (const XmlElement *e = onlyChild(*token, ns::kWsse, "Username", ambiguous))
        result.username = std::string(trimmed(e->text));
    if (const XmlElement *e = onlyChild(*token, ns::kWsse, "Password", ambiguous)) {
        result.password = std::string(trimmed(e->text));
        if (const std::string *type = e->attribute("Type"))
            result.passwordType = std::string(trimmed(*type));
    }
    if (const XmlElement *e = onlyChild(*token, ns::kWsse, "Nonce", ambiguous))
        result.nonce = std::string(trimmed(e->text));
    if (const XmlElement *e = onlyChild(*token, ns::kWsu, "Created", ambiguous))
        result.created = std::string(trimmed(e->text));
    result.ambiguous = ambiguous;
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
    XmlElement envelope = converter.convert(*root);
    if (!converter.overBound.empty()) {
        parsed.problem = RequestProblem::NotWellFormed;
        parsed.detail = converter.overBound;
        return parsed;
    }
    if (!converter.unboundPrefix.empty()) {
        parsed.problem = RequestProblem::NotWellFormed;
        parsed.detail =
            "namespace prefix " + std::string(converter.unboundPrefix) + " is not declared";
        return parsed;
    }
    if (envelope.name != "Envelope" || envelope.ns != ns::kSoapEnvelope) {
        parsed.problem = RequestProblem::VersionMismatch;
        parsed.detail = "not a SOAP 1.2 envelope";
        return parsed;
    }
    SoapRequest request;
    if (const XmlElement *header = envelope.child(ns::kSoapEnvelope, "Header")) {
        int securityHeaders = 0;
        for (const XmlElement &entry : header->children) {
            if (entry.ns == ns::kWsse && entry.name == "Security") {
                const bool second = securityHeaders++ > 0;
                request.token = readToken(entry);
                if (second) {
                    request.token = request.token.value_or(UsernameToken{});
                    request.token->ambiguous = true;
                }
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
    XmlElement *soapBody = const_cast<XmlElement *>(envelope.child(ns::kSoapEnvelope, "Body"));
    if (soapBody == nullptr || soapBody->children.empty()) {
        parsed.problem = RequestProblem::NoBody;
        parsed.detail = "the envelope has no operation in its body";
        return parsed;
    }
    request.operation = std::move(soapBody->children.front());
    parsed.request = std::move(request);
    return parsed;
}

} // namespace ptzonvif
