// A serial device server's port reached by telnet with the COM-port-control
// option (RFC 2217): the line settings are set on the server's port before
// the first telegram, the server's option negotiation is answered, and line
// data is framed as telnet requires.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "asio.h"
#include "line_pace.h"
#include "line_settings.h"
#include "read_loop.h"
#include "rfc2217_codec.h"
#include "stream_guard.h"
#include "transport.h"

namespace ptztools {

inline constexpr std::chrono::milliseconds kNegotiationTimeout{5000};

class Rfc2217Transport final : public Transport {
public:
    // Takes a connected socket; negotiates until the server has confirmed
    // every line setting, running the loop until then (before the loop runs
    // anything else). Throws PortError naming `name` when the server
    // refuses the option, sets other settings or does not answer in time.
    Rfc2217Transport(asio::io_context &io, asio::ip::tcp::socket socket, std::string name,
                     const LineSettings &settings,
                     std::chrono::milliseconds timeout = kNegotiationTimeout);

    // The transport once negotiated, or what failed (and no transport).
    using Negotiated = std::function<void(std::unique_ptr<Rfc2217Transport> transport,
                                          std::optional<std::string> failure)>;
    // Negotiates as the constructor does, on the loop without running it:
    // `done` is called on the loop, once, unless the loop is stopped first.
    static void negotiateAsync(asio::io_context &io, asio::ip::tcp::socket socket, std::string name,
                               const LineSettings &settings, std::chrono::milliseconds timeout,
                               Negotiated done);

    const std::string &name() const override { return name_; }
    void start(Handlers handlers) override;
    void stop() override;
    void write(std::string_view bytes) override;
    void drain() override;
    void discardUnsent() override;

private:
    struct Deferred {};
    Rfc2217Transport(asio::io_context &io, asio::ip::tcp::socket socket, std::string name,
                     const LineSettings &settings, Deferred);
    using NegotiationDone = std::function<void(std::optional<std::string> failure)>;
    // Sends the greeting and reads the server's answers until every line
    // setting is confirmed, refused or the time is up; `owner` is kept alive
    // by the handlers on the loop until then.
    void startNegotiation(std::chrono::milliseconds timeout, NegotiationDone done,
                          std::shared_ptr<void> owner);
    void readNegotiation(std::shared_ptr<void> owner);
    void endNegotiation(std::optional<std::string> failure);
    // What is wrong with the settings the server confirmed, if anything.
    std::optional<std::string> confirmedSettingsProblem() const;
    // The line's bytes in what the server sent; its option requests answered.
    ReadBytes takeLineData(std::string_view received);
    void writeRaw(std::string_view bytes);

    asio::io_context &io_;
    asio::ip::tcp::socket socket_;
    std::string name_;
    telnet::ComPortClient client_;
    LinePace pace_;
    std::string early_;               // line data that came during the negotiation
    std::array<char, 1024> buffer_{}; // for the negotiation
    ReadLoop<asio::ip::tcp::socket> reader_;
    LineSettings wanted_;
    asio::steady_timer negotiationTimer_;
    std::chrono::milliseconds negotiationTimeout_{0};
    bool negotiationTimedOut_ = false;
    NegotiationDone negotiated_;
    StreamGuard negotiationGuard_;
};

} // namespace ptztools
