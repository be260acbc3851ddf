// The client side of telnet with the COM-port-control option (RFC 2217), as
// bytes in and bytes out, with no socket: what a host sends to set the line
// settings on a serial device server's port, how it answers the server's
// option negotiation, and how line data is framed (0xFF doubled, telnet
// commands taken out of what the server sends).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "line_settings.h"

namespace ptztools::telnet {

inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kDont = 254;
inline constexpr unsigned char kDo = 253;
inline constexpr unsigned char kWont = 252;
inline constexpr unsigned char kWill = 251;
inline constexpr unsigned char kSb = 250;
inline constexpr unsigned char kSe = 240;

inline constexpr unsigned char kBinary = 0;
inline constexpr unsigned char kEcho = 1;
inline constexpr unsigned char kSuppressGoAhead = 3;
inline constexpr unsigned char kComPort = 44;

// COM-PORT-OPTION commands, client to server; the server answers each with
// the command plus 100.
inline constexpr unsigned char kSignature = 0;
inline constexpr unsigned char kSetBaudRate = 1;
inline constexpr unsigned char kSetDataSize = 2;
inline constexpr unsigned char kSetParity = 3;
inline constexpr unsigned char kSetStopSize = 4;
inline constexpr unsigned char kSetControl = 5;
inline constexpr unsigned char kPurgeData = 12;
inline constexpr unsigned char kPurgeTransmitBuffer = 2; // what the server has yet to send on
inline constexpr unsigned char kServerOffset = 100;

inline constexpr unsigned char kParityNone = 1;
inline constexpr unsigned char kParityOdd = 2;
inline constexpr unsigned char kParityEven = 3;
inline constexpr unsigned char kControlNoFlowControl = 1;

// Line data as it goes over the connection: every 0xFF doubled.
std::string escapeData(std::string_view data);

// IAC SB COM-PORT-OPTION command value... IAC SE, 0xFF in the value doubled.
std::string comPortCommand(unsigned char command, std::string_view value);

// The five commands that set baud rate, data size, parity, stop size and
// no flow control, in that order.
std::string lineSettingsCommands(const LineSettings &settings);

// What the server has confirmed of the line settings, from its answers.
struct ServerLine {
    std::optional<std::uint32_t> baud;
    std::optional<int> dataBits;
    std::optional<unsigned char> parity; // kParityNone, ...
    std::optional<int> stopBits;
    std::optional<unsigned char> control;

    bool complete() const { return baud && dataBits && parity && stopBits && control; }
};

class ComPortClient {
public:
    // The line settings to set once the server agrees to the option.
    explicit ComPortClient(const LineSettings &settings) : settings_(settings) {}

    // What the client says first: it will do COM-PORT-OPTION, and binary
    // transmission both ways.
    std::string greeting();

    struct Output {
        std::string data;  // line data, telnet framing taken out
        std::string reply; // to send back to the server
    };
    // Takes bytes from the server; keeps a command cut off between two
    // reads for the next call.
    Output feed(std::string_view bytes);

    // Line data to send, framed for the connection as negotiated.
    std::string frame(std::string_view data) const;

    bool comPortAccepted() const { return comPortAccepted_; }
    bool comPortRefused() const { return comPortRefused_; }
    const ServerLine &serverLine() const { return serverLine_; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void option(unsigned char verb, unsigned char option, std::string &reply);
    void subnegotiation(std::string &reply);

    LineSettings settings_;
    State state_ = State::Data;
    unsigned char verb_ = 0;
    std::string sub_;
    bool previousWasCr_ = false;
    // Options the client does (WILL) and the server does (DO), and whether
    // the client asked for them and awaits the answer.
    std::map<unsigned char, bool> ours_, theirs_, oursAsked_, theirsAsked_;
    bool comPortAccepted_ = false;
    bool comPortRefused_ = false;
    ServerLine serverLine_;
};

} // namespace ptztools::telnet
