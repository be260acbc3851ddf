// ptzonvif.exe under Wine on a COM port whose far end this test holds, as a
// program and as a Windows service: a client on this side of Wine asks with
// WS-Security (the digest computed here with OpenSSL, checked there with
// CNG), each answer is validated against the ONVIF schemas, a move reaches
// the line and every way out (Ctrl-C, the service's stop) sends the stop.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>
#include <regex>

#include "crypto.h"
#include "wine_programs.h"

namespace {

using namespace ptztools::wine_testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view kPtz = "xmlns=\"http://www.onvif.org/ver20/ptz/wsdl\"";
const std::string kDeviceInformation =
    "<GetDeviceInformation xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>";
const std::string kMoveRight = "<ContinuousMove " + std::string(kPtz) +
                               "><ProfileToken>profile_1</ProfileToken><Velocity><PanTilt "
                               "x=\"1\" y=\"0\" xmlns=\"http://www.onvif.org/ver10/schema\"/>"
                               "</Velocity></ContinuousMove>";
const std::string kStop = "<Stop " + std::string(kPtz) +
                          "><ProfileToken>profile_1</ProfileToken><PanTilt>true</PanTilt>"
                          "<Zoom>true</Zoom></Stop>";
// Pan right, camera 1: a move at a speed step other than 0 (the start's
// stop sends step 0) is what ContinuousMove x=1 makes.
const std::string kPanRight = "\x02"
                              "AD01;GCF:202136C:2022";

// Waits (generously) for what `found` finds in the bytes arrived, at or
// after `from`; where it is, or npos.
template <class Find> std::size_t waitAfter(WineComPort &port, std::size_t from, Find found)
{
    for (auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
        if (const std::size_t at = found(port.arrived(), from); at != std::string::npos)
            return at;
    }
    return std::string::npos;
}

std::size_t panRightIn(const std::string &bytes, std::size_t start)
{
    for (auto at = bytes.find(kPanRight, start); at != std::string::npos;
         at = bytes.find(kPanRight, at + 1))
        if (at + kPanRight.size() < bytes.size() && bytes[at + kPanRight.size()] != '0')
            return at;
    return std::string::npos;
}

std::size_t panRightAfter(WineComPort &port, std::size_t from)
{
    return waitAfter(port, from, panRightIn);
}

std::size_t stopAfter(WineComPort &port, std::size_t from)
{
    return waitAfter(port, from, [](const std::string &bytes, std::size_t start) {
        return bytes.find(kPanTiltStop, start);
    });
}

std::string utcNow()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A SOAP request with a WS-UsernameToken PasswordDigest, as ONVIF clients
// send it: base64(SHA-1(nonce + created + password)).
std::string signedRequest(const std::string &body, const std::string &password, int number)
{
    const std::string nonce = "wine-nonce-" + std::to_string(number);
    const std::string created = utcNow();
    const auto digest = ptztools::crypto::sha1(nonce + created + password);
    const std::string digestText = ptztools::crypto::encodeBase64(
        std::string_view(reinterpret_cast<const char *>(digest.data()), digest.size()));
    return "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>"
           "<Security s:mustUnderstand=\"1\" xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><UsernameToken><Username>operator"
           "</Username><Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           digestText +
           "</Password><Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
           ptztools::crypto::encodeBase64(nonce) +
           "</Nonce><Created xmlns=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-utility-1.0.xsd\">" +
           created + "</Created></UsernameToken></Security></s:Header><s:Body>" + body +
           "</s:Body></s:Envelope>";
}

// One POST to the gateway on loopback; the answer's body ("" when there was
// none).
std::string post(int port, const std::string &body)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return "";
    }
    const std::string request =
        "POST /onvif/device_service HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    const auto bodyStart = answer.find("\r\n\r\n");
    return bodyStart == std::string::npos ? "" : answer.substr(bodyStart + 4);
}

// Waits (generously) for the port of "listening on http://127.0.0.1:PORT/"
// in what `read` gives; 0 when it does not come.
template <class Read> int listeningPort(Read read)
{
    const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
    for (auto end = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(50ms)) {
        std::smatch found;
        const std::string text = read();
        if (std::regex_search(text, found, listening))
            return std::stoi(found[1]);
    }
    return 0;
}

// Every answer valid against the ONVIF schemas (Debian's python3-xmlschema).
void expectValidAnswers(const fs::path &scratch, const std::vector<std::string> &answers)
{
    std::vector<std::string> command{PYTHON3, ONVIF_SCHEMA_CHECK, ONVIF_SCHEMA_DIR};
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const fs::path file = scratch / ("answer-" + std::to_string(i + 1) + ".xml");
        std::ofstream(file, std::ios::binary) << answers[i];
        command.push_back(file.string());
    }
    const auto checked = ptztools::testing::runTool(command, {});
    EXPECT_EQ(checked.status.value_or(-1), 0) << checked.output;
    EXPECT_NE(checked.output.find(std::to_string(answers.size()) + " answers checked: all valid"),
              std::string::npos)
        << checked.output;
}

std::string readFile(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The answers to GetDeviceInformation, a move and its stop, each checked:
// the move's telegram reaches the line after the telegrams before it, the
// stop's after the move's.
std::vector<std::string> moveAndStop(WineComPort &port, int http, const std::string &password,
                                     int &number, const std::string &context)
{
    std::vector<std::string> answers;
    answers.push_back(post(http, signedRequest(kDeviceInformation, password, ++number)));
    EXPECT_NE(answers.back().find("GetDeviceInformationResponse"), std::string::npos)
        << answers.back() << context;
    EXPECT_NE(answers.back().find("<tds:Model>"), std::string::npos) << answers.back();
    const std::size_t before = port.arrived().size();
    answers.push_back(post(http, signedRequest(kMoveRight, password, ++number)));
    EXPECT_NE(answers.back().find("ContinuousMoveResponse"), std::string::npos)
        << answers.back() << context;
    const std::size_t moved = panRightAfter(port, before);
    EXPECT_NE(moved, std::string::npos) << context;
    answers.push_back(post(http, signedRequest(kStop, password, ++number)));
    EXPECT_NE(answers.back().find("StopResponse"), std::string::npos) << answers.back() << context;
    EXPECT_NE(stopAfter(port, moved == std::string::npos ? before : moved), std::string::npos)
        << context;
    // A wrong password is refused, and moves nothing.
    const std::size_t refusedAt = port.arrived().size();
    const std::string refused = post(http, signedRequest(kMoveRight, "not the password", ++number));
    EXPECT_NE(refused.find("NotAuthorized"), std::string::npos) << refused;
    answers.push_back(refused);
    EXPECT_EQ(panRightIn(port.arrived(), refusedAt), std::string::npos)
        << "a refused move reached the line";
    return answers;
}

TEST_F(WineTools, GatewayOnAComPortAnswersWithWsSecurityAndStopsTheCameraOnCtrlC)
{
    WineComPort port(12);
    const std::string password = "wine gateway pass";
    std::ofstream(scratch_ / "password", std::ios::binary) << password << "\r\n";
    WineProgram gateway(scratch_, {PTZONVIF_EXE, "--port", port.name(), "--user", "operator",
                                   "--password-file", windowsPath((scratch_ / "password").string()),
                                   "--listen", "127.0.0.1:0", kDriver});
    const int http = listeningPort([&] { return gateway.out(); });
    ASSERT_NE(http, 0) << gateway.out() << gateway.err();
    // Each camera's stop before the first request.
    ASSERT_TRUE(port.waitFor(kPanTiltStop)) << gateway.err();
    int number = 0;
    const auto answers = moveAndStop(port, http, password, number, gateway.err());
    expectValidAnswers(scratch_, answers);
    // Moving again, then Ctrl-C: the stop is the last telegram on the line.
    const std::size_t before = port.arrived().size();
    EXPECT_NE(
        post(http, signedRequest(kMoveRight, password, ++number)).find("ContinuousMoveResponse"),
        std::string::npos);
    ASSERT_NE(panRightAfter(port, before), std::string::npos);
    gateway.signal(SIGINT);
    EXPECT_EQ(gateway.wait(), 130) << gateway.out() << gateway.err();
    const std::string arrived = port.arrived();
    ASSERT_GE(arrived.size(), kPanTiltStop.size());
    EXPECT_EQ(arrived.substr(arrived.size() - kPanTiltStop.size()), kPanTiltStop) << gateway.err();
    EXPECT_NE(gateway.err().find("stopping every camera: Ctrl-C"), std::string::npos)
        << gateway.err();
}

// A Windows program under Wine run to its end: its exit status (-1 when it
// did not end in time) and what it wrote, on either stream.
struct Ran {
    int status;
    std::string output;
};

Ran runWine(const fs::path &scratch, const std::vector<std::string> &arguments)
{
    std::vector<std::string> command{WINE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const fs::path out = scratch / "ran.txt";
    const auto outcome = ptztools::testing::runTool(
        command, {.output = out.string(), .errors = out.string(), .environment = {"DISPLAY"}});
    return {outcome.status.value_or(-1), readFile(out)};
}

TEST_F(WineTools, GatewayAsAServiceInstallsStartsStopsWithTheCamerasStopAndUninstalls)
{
    const std::string name = "ptzonvif-wine-test";
    WineComPort port(13);
    const std::string password = "wine service pass";
    std::ofstream(scratch_ / "password", std::ios::binary) << password << "\n";
    std::ofstream(scratch_ / "gateway.toml")
        << "library = '" << kDriver << "'\nport = '" << port.name()
        << "'\nuser = 'operator'\npassword-file = '"
        << windowsPath((scratch_ / "password").string()) << "'\nlisten = '127.0.0.1:0'\n";
    const std::string config = windowsPath((scratch_ / "gateway.toml").string());
    // Wine ends its services with the last program of the prefix: one waits
    // here for the test's end.
    fs::create_directory(scratch_ / "keeper");
    WineProgram keeper(scratch_ / "keeper", {"cmd", "/c", "pause"}, PipedInput{});
    // A run that failed half-way leaves its service behind in the prefix:
    // taken away first, and again however this run ends.
    runWine(scratch_, {"sc", "delete", name});
    struct Remove {
        std::function<void()> remove;
        ~Remove() { remove(); }
    } removeAtEnd{[&] { runWine(scratch_, {"sc", "delete", name}); }};

    const auto installed =
        runWine(scratch_, {PTZONVIF_EXE, "service", "install", name, "--config", config});
    ASSERT_EQ(installed.status, 0) << installed.output;
    EXPECT_NE(installed.output.find("installed the service " + name), std::string::npos)
        << installed.output;
    const auto again =
        runWine(scratch_, {PTZONVIF_EXE, "service", "install", name, "--config", config});
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.output.find("a service named " + name + " exists already"), std::string::npos)
        << again.output;
    EXPECT_NE(runWine(scratch_, {"sc", "query", name}).output.find("STOPPED"), std::string::npos);

    const auto started = runWine(scratch_, {"sc", "start", name});
    ASSERT_EQ(started.status, 0) << started.output;
    const fs::path log = scratch_ / (name + ".log");
    const int http = listeningPort([&] { return readFile(log); });
    ASSERT_NE(http, 0) << readFile(log);
    EXPECT_NE(runWine(scratch_, {"sc", "query", name}).output.find("RUNNING"), std::string::npos);
    ASSERT_TRUE(port.waitFor(kPanTiltStop)) << readFile(log);
    int number = 0;
    const auto answers = moveAndStop(port, http, password, number, readFile(log));
    expectValidAnswers(scratch_, answers);

    // Moving again, then the service's stop: the camera's stop goes out.
    const std::size_t before = port.arrived().size();
    EXPECT_NE(
        post(http, signedRequest(kMoveRight, password, ++number)).find("ContinuousMoveResponse"),
        std::string::npos);
    const std::size_t moved = panRightAfter(port, before);
    ASSERT_NE(moved, std::string::npos);
    EXPECT_EQ(runWine(scratch_, {"sc", "stop", name}).status, 0);
    bool stopped = false;
    for (auto end = std::chrono::steady_clock::now() + 60s;
         !stopped && std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(100ms))
        stopped =
            runWine(scratch_, {"sc", "query", name}).output.find("STOPPED") != std::string::npos;
    EXPECT_TRUE(stopped) << runWine(scratch_, {"sc", "query", name}).output;
    EXPECT_NE(stopAfter(port, moved), std::string::npos) << readFile(log);
    EXPECT_NE(readFile(log).find("stopping every camera: the service is stopped"),
              std::string::npos)
        << readFile(log);
    // A clean stop: exit code 0 for the service control manager.
    EXPECT_NE(runWine(scratch_, {"sc", "query", name}).output.find("WIN32_EXIT_CODE    : 0"),
              std::string::npos)
        << runWine(scratch_, {"sc", "query", name}).output;

    const auto removed = runWine(scratch_, {PTZONVIF_EXE, "service", "uninstall", name});
    EXPECT_EQ(removed.status, 0) << removed.output;
    EXPECT_NE(removed.output.find("removed the service " + name), std::string::npos)
        << removed.output;
    const auto gone = runWine(scratch_, {PTZONVIF_EXE, "service", "uninstall", name});
    EXPECT_EQ(gone.status, 2);
    EXPECT_NE(gone.output.find("there is no service named " + name), std::string::npos)
        << gone.output;
    keeper.closeInput();
    keeper.wait();
}

} // namespace
