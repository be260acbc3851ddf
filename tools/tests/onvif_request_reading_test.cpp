// The request reader on its own: namespace scopes, its bounds, what text it
// takes, and credentials that say two things.
#include <gtest/gtest.h>

#include "onvif_test_support.h"
#include "soap_request.h"
#include "utf8_text.h"

namespace ptzonvif {
namespace {

constexpr std::string_view kEnvelopeStart =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>";
constexpr std::string_view kEnvelopeEnd = "</s:Body></s:Envelope>";

std::string inEnvelope(std::string_view body)
{
    return std::string(kEnvelopeStart) + std::string(body) + std::string(kEnvelopeEnd);
}

TEST(RequestReading, NamespaceScopesEndWithTheirElement)
{
    const ParsedRequest parsed =
        parseSoapRequest(inEnvelope("<p:Op xmlns:p=\"urn:outer\" xmlns=\"urn:default\">"
                                    "<p:A xmlns:p=\"urn:inner\"><p:Deep/><Plain xmlns=\"\"/></p:A>"
                                    "<p:B/><C/></p:Op>"));
    ASSERT_EQ(parsed.problem, RequestProblem::None) << parsed.detail;
    const XmlElement &op = parsed.request->operation;
    EXPECT_EQ(op.ns, "urn:outer");
    ASSERT_EQ(op.children.size(), 3u);
    EXPECT_EQ(op.children[0].ns, "urn:inner");
    EXPECT_EQ(op.children[0].children[0].ns, "urn:inner");
    EXPECT_EQ(op.children[0].children[1].ns, "");
    EXPECT_EQ(op.children[1].ns, "urn:outer"); // the inner binding ended with A
    EXPECT_EQ(op.children[2].ns, "urn:default");
    // A prefix bound only inside a sibling is unbound after it.
    EXPECT_EQ(parseSoapRequest(inEnvelope("<Op><q:A xmlns:q=\"urn:q\"/><q:B/></Op>")).problem,
              RequestProblem::NotWellFormed);
}

TEST(RequestReading, BoundsAttributesAndBindingsInScope)
{
    auto attributes = [](std::size_t n, std::string_view prefix) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += " " + std::string(prefix) + std::to_string(i) + "=\"urn:" + std::to_string(i) +
                    "\"";
        return text;
    };
    // The envelope's own declaration counts as one binding.
    struct Case {
        const char *what;
        std::string body;
        bool accepted;
    } cases[] = {
        {"attributes at the bound", "<Op" + attributes(kMaxAttributes, "a") + "/>", true},
        {"attributes over the bound", "<Op" + attributes(kMaxAttributes + 1, "a") + "/>", false},
        {"bindings at the bound",
         "<Op" + attributes(kMaxNamespaceBindings / 2, "xmlns:a") + "><B" +
             attributes(kMaxNamespaceBindings / 2 - 1, "xmlns:b") + "/></Op>",
         true},
        {"bindings over the bound, on two elements",
         "<Op" + attributes(kMaxNamespaceBindings / 2, "xmlns:a") + "><B" +
             attributes(kMaxNamespaceBindings / 2, "xmlns:b") + "/></Op>",
         false},
        {"a namespace name at the bound",
         "<Op xmlns=\"urn:" + std::string(kMaxNamespaceLength - 4, 'x') + "\"/>", true},
        {"a namespace name over the bound",
         "<Op xmlns=\"urn:" + std::string(kMaxNamespaceLength - 3, 'x') + "\"/>", false},
        // Siblings' bindings end with them: many in all, few at once.
        {"bindings in siblings",
         [&] {
             std::string body = "<Op>";
             for (int i = 0; i < 50; ++i)
                 body += "<B" + attributes(kMaxNamespaceBindings / 2, "xmlns:b") + "/>";
             return body + "</Op>";
         }(),
         true},
    };
    for (const Case &c : cases) {
        const ParsedRequest parsed = parseSoapRequest(inEnvelope(c.body));
        EXPECT_EQ(parsed.problem == RequestProblem::None, c.accepted)
            << c.what << ": " << parsed.detail;
    }
}

TEST(RequestReading, TakesOnlyUtf8TextOfXmlCharacters)
{
    struct Case {
        const char *what;
        std::string body;
        bool accepted;
    } cases[] = {
        {"two-, three- and four-byte characters", "<Op>\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80</Op>",
         true},
        {"references to characters", "<Op a=\"&#233;\">&#x20AC;&#128512;&#9;</Op>", true},
        {"a stray continuation byte", "<Op>\x80</Op>", false},
        {"a cut sequence", "<Op>\xc3</Op>", false},
        {"an overlong form", "<Op>\xc0\xaf</Op>", false},
        {"a surrogate", "<Op>\xed\xa0\x80</Op>", false},
        {"beyond U+10FFFF", "<Op>\xf4\x90\x80\x80</Op>", false},
        {"U+FFFE", "<Op>\xef\xbf\xbe</Op>", false},
        {"an escape", "<Op>\x1b]0;title\x07</Op>", false},
        {"a NUL", std::string("<Op>\0</Op>", 10), false},
        {"a reference to NUL", "<Op>&#0;</Op>", false},
        {"a reference to an escape in an attribute", "<Op a=\"&#x1B;\"/>", false},
        {"a reference to a surrogate", "<Op>&#55296;</Op>", false},
        {"a reference beyond U+10FFFF", "<Op>&#x110000;</Op>", false},
        {"a reference of no digits", "<Op>&#x;</Op>", false},
        {"a reference without its end", "<Op>&#65</Op>", false},
        {"references in a comment are text", "<Op><!-- &#0; --></Op>", true},
    };
    for (const Case &c : cases) {
        const ParsedRequest parsed = parseSoapRequest(inEnvelope(c.body));
        EXPECT_EQ(parsed.problem == RequestProblem::None, c.accepted)
            << c.what << ": " << parsed.detail;
        EXPECT_FALSE(firstNonXmlByte(parsed.detail)) << c.what; // the reason is text too
    }
}

TEST(RequestReading, MarksCredentialsThatSayTwoThings)
{
    const std::string header = testing::securityHeader("u", "p", "n", "2026-01-02T03:04:05Z");
    const std::string security =
        header.substr(10, header.size() - 21); // <Security ...>...</Security>
    auto duplicated = [&](std::string_view open, std::string_view close) {
        std::string h = header;
        const auto start = h.find(open);
        const auto end = h.find(close, start) + close.size();
        return h.insert(end, h.substr(start, end - start));
    };
    struct Case {
        const char *what;
        std::string header;
        bool ambiguous;
    } cases[] = {
        {"one of each", header, false},
        {"two Security headers", "<s:Header>" + security + security + "</s:Header>", true},
        {"two UsernameTokens", duplicated("<UsernameToken>", "</UsernameToken>"), true},
        {"two Nonces", duplicated("<Nonce", "</Nonce>"), true},
        {"two Passwords", duplicated("<Password", "</Password>"), true},
        {"two Usernames", duplicated("<Username>", "</Username>"), true},
        {"two Created", duplicated("<Created", "</Created>"), true},
    };
    for (const Case &c : cases) {
        const ParsedRequest parsed = parseSoapRequest(testing::envelope(c.header, "<Op/>"));
        ASSERT_EQ(parsed.problem, RequestProblem::None) << c.what << ": " << parsed.detail;
        ASSERT_TRUE(parsed.request->token) << c.what;
        EXPECT_EQ(parsed.request->token->ambiguous, c.ambiguous) << c.what;
        EXPECT_EQ(parsed.request->token->username, "u") << c.what;
    }
}

TEST(Utf8Text, CutsBetweenCharacters)
{
    const std::string text = "ab\xc3\xa9\xe2\x82\xac"; // a b é €
    EXPECT_EQ(utf8Prefix(text, 10), text);
    EXPECT_EQ(utf8Prefix(text, 7), text);
    EXPECT_EQ(utf8Prefix(text, 6), "ab\xc3\xa9");
    EXPECT_EQ(utf8Prefix(text, 5), "ab\xc3\xa9");
    EXPECT_EQ(utf8Prefix(text, 3), "ab");
    EXPECT_EQ(utf8Prefix(text, 0), "");
}

} // namespace
} // namespace ptzonvif
