// HTTP Digest with SHA-256 for the control page: the RFC's own example, and
// every way a request can fail to prove the password.
#include <gtest/gtest.h>

#include <regex>

#include "digest_auth.h"

namespace ptzonvif {
namespace {

using namespace std::chrono_literals;

TEST(WebDigestAuth, AnswersAsRfc7616sExample)
{
    // RFC 7616, 3.9.1, the SHA-256 response.
    EXPECT_EQ(digestResponse({"Mufasa", "http-auth@example.org", "Circle of Life", "GET",
                              "/dir/index.html", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v",
                              "00000001", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"}),
              "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
}

struct Answer {
    std::string user = "operator", password = "correct horse", method = "GET", uri = "/",
                nc = "00000001", cnonce = "0a4f113b", algorithm = "SHA-256", qop = "auth",
                realm = "ptzonvif";
    std::string nonce; // the challenge's when empty
};

class WebDigest : public ::testing::Test {
protected:
    DigestAuth auth{"operator", "correct horse", "ptzonvif"};
    const TimePoint now = std::chrono::system_clock::now();

    std::string nonceOf(const std::string &challenge)
    {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(challenge, m, std::regex("nonce=\"([^\"]+)\""))) << challenge;
        return m[1];
    }

    std::string header(Answer a, TimePoint issued)
    {
        if (a.nonce.empty())
            a.nonce = nonceOf(auth.challenge(issued, false));
        const std::string response =
            digestResponse({a.user, a.realm, a.password, a.method, a.uri, a.nonce, a.nc, a.cnonce});
        return "Digest username=\"" + a.user + "\", realm=\"" + a.realm + "\", nonce=\"" + a.nonce +
               "\", uri=\"" + a.uri + "\", algorithm=" + a.algorithm + ", response=\"" + response +
               "\", qop=" + a.qop + ", nc=" + a.nc + ", cnonce=\"" + a.cnonce + "\"";
    }
};

TEST_F(WebDigest, TheChallengeAsksForSha256WithQopAuth)
{
    const std::string challenge = auth.challenge(now, false);
    EXPECT_NE(challenge.find("algorithm=SHA-256"), std::string::npos) << challenge;
    EXPECT_NE(challenge.find("qop=\"auth\""), std::string::npos) << challenge;
    EXPECT_NE(challenge.find("realm=\"ptzonvif\""), std::string::npos) << challenge;
    EXPECT_EQ(challenge.find("stale"), std::string::npos) << challenge;
    EXPECT_NE(auth.challenge(now, true).find("stale=true"), std::string::npos);
}

TEST_F(WebDigest, AcceptsTheRightAnswerOnceAndTheNextCount)
{
    Answer a;
    a.nonce = nonceOf(auth.challenge(now, false));
    const std::string first = header(a, now);
    EXPECT_EQ(auth.check("GET", "/", first, now + 1s), DigestVerdict::Accepted);
    EXPECT_EQ(auth.check("GET", "/", first, now + 2s), DigestVerdict::Replayed);
    a.nc = "00000002";
    EXPECT_EQ(auth.check("GET", "/", header(a, now), now + 3s), DigestVerdict::Accepted);
}

TEST_F(WebDigest, RefusesWhatDoesNotProveThePassword)
{
    const auto answer = [](auto change) {
        Answer a;
        change(a);
        return a;
    };
    const struct {
        const char *what;
        Answer answer;
        DigestVerdict verdict;
    } cases[] = {
        {"wrong password", answer([](Answer &a) { a.password = "wrong"; }), DigestVerdict::Refused},
        {"another user", answer([](Answer &a) { a.user = "admin"; }), DigestVerdict::Refused},
        {"another realm", answer([](Answer &a) { a.realm = "other"; }), DigestVerdict::Refused},
        {"the answer for another URI", answer([](Answer &a) { a.uri = "/api/cameras"; }),
         DigestVerdict::Refused},
        {"the answer for another method", answer([](Answer &a) { a.method = "POST"; }),
         DigestVerdict::Refused},
        {"a nonce not of ours",
         answer([](Answer &a) { a.nonce = "000001a2ab112ca342883b7d1e772391de2535240a0f0952"; }),
         DigestVerdict::Refused},
        {"MD5", answer([](Answer &a) { a.algorithm = "MD5"; }), DigestVerdict::Malformed},
        {"qop auth-int", answer([](Answer &a) { a.qop = "auth-int"; }), DigestVerdict::Malformed},
        {"a short nonce count", answer([](Answer &a) { a.nc = "1"; }), DigestVerdict::Malformed},
    };
    // Each asked as GET /.
    for (const auto &c : cases)
        EXPECT_EQ(auth.check("GET", "/", header(c.answer, now), now + 1s), c.verdict) << c.what;
}

TEST_F(WebDigest, AnOldNonceIsStaleAndOtherSchemesAreMissing)
{
    EXPECT_EQ(auth.check("GET", "/", header({}, now - 301s), now), DigestVerdict::Stale);
    EXPECT_EQ(auth.check("GET", "/", header({}, now - 299s), now), DigestVerdict::Accepted);
    EXPECT_EQ(auth.check("GET", "/", "", now), DigestVerdict::Missing);
    EXPECT_EQ(auth.check("GET", "/", "Basic b3BlcmF0b3I6Y29ycmVjdCBob3JzZQ==", now),
              DigestVerdict::Missing);
    for (const char *broken : {"Digest", "Digest username=\"operator", "Digest =x",
                               "Digest username=\"a\", username=\"b\""})
        EXPECT_NE(auth.check("GET", "/", broken, now), DigestVerdict::Accepted) << broken;
}

} // namespace
} // namespace ptzonvif
