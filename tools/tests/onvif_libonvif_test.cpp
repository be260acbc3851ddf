// The whole gateway driven by Debian's libonvif (libonvif_client, a process
// of its own): its connect flow, the stream address, and a move with its
// stop, with the telegrams checked on the line. libonvif writes its Created
// times from the local clock and time zone, and seeds its nonces with the
// time, so that every request within one second carries the same nonce and
// Created.
#include <gtest/gtest.h>

#include <string>

#include "onvif_gateway_fixture.h"

namespace {

using namespace ptzonvif::gateway_test;

// An hour east of UTC, and on daylight-saving time on every day of the
// year, so that a time zone text libonvif reads as local time is caught in
// any season (Berlin itself is on summer time only from March to October).
constexpr const char *kSummerAllYear = "CET-1CEST,J1/0,J365/25";

class Libonvif : public GatewayOnPty {
protected:
    void SetUp() override { startGateway({"--stream-uri", "1=rtsp://encoder.example/ch1"}); }

    nlohmann::json client(const std::string &flow, const std::string &zone)
    {
        const std::string command = "TZ='" + zone + "' '" + LIBONVIF_CLIENT + "' " +
                                    std::to_string(httpPort) + " operator 'correct horse' " + flow;
        return runClient(command);
    }
};

TEST_F(Libonvif, ConnectsInADaylightSavingZoneAndGetsProfileStreamAndDevice)
{
    for (const char *zone : {"Europe/Berlin", kSummerAllYear}) {
        const auto reply = client("connect", zone);
        EXPECT_FALSE(reply.contains("failed")) << zone << ": " << reply.dump() << "\n" << log();
        EXPECT_EQ(reply.value("timezone", ""), "GMT0") << zone;
        EXPECT_LE(std::abs(reply.value("timeOffset", 99LL)), 2LL) << zone;
        EXPECT_NE(reply.value("ptz", "").find("/onvif/ptz_service"), std::string::npos) << zone;
        EXPECT_NE(reply.value("media", "").find("/onvif/media_service"), std::string::npos);
        EXPECT_EQ(reply.value("imaging", "?"), "") << "Imaging is not advertised";
        EXPECT_EQ(reply.value("profile", ""), "profile_1");
        EXPECT_EQ(reply.value("streamUri", ""), "rtsp://encoder.example/ch1");
    }
    EXPECT_EQ(log().find("refused"), std::string::npos) << log();
}

// A move and its stop within one second carry the same nonce and Created;
// the stop must still reach the camera, long before the move's deadline.
TEST_F(Libonvif, AMoveThenAStopWithinASecondStopsTheCamera)
{
    const auto reply = client("move-stop", kSummerAllYear);
    EXPECT_FALSE(reply.contains("failed")) << reply.dump() << "\n" << log();
    expectTelegram(kRightTop1, "the move");
    // The stop, and no refresh of the move before it (the first comes after
    // 1.5 s, the deadline after 5 s).
    expectTelegram(kPanTiltStop1, "the stop");
    EXPECT_EQ(log().find("refused"), std::string::npos) << log();
}

} // namespace
