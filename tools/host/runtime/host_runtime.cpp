/*
 * Builds the chain of line, record, session, scheduler and exit policy, and takes it down through
 * one door. The constructor opens the outputs first, then makes the session and the scheduler and
 * policy that work on it. start() arms the events that can end the host, and each of them calls
 * leave(). That hands over to the policy, which calls back the listener set here before the
 * session sends the stops.
 */
#include "host_runtime.h"

#include "open_transport.h"
#include "port_error.h"
#include "port_spec.h"
#include "setup_error.h"

namespace ptztools {

HostRuntime::HostRuntime(asio::io_context &io, const DriverApi &driver, const Capabilities &caps,
                         const HostSetup &setup, SessionObserver &observer, const Note &note)
    : io_(io)
{
    const HostDefaults defaults = hostDefaults(caps);
    const auto tell = [&](const std::string &text) {
        if (note)
            note(text);
    };
    refresh_ = setup.refresh.value_or(defaults.refresh);
    if (!setup.refresh && !defaults.refreshFromDriver)
        tell("no timer interval in the capabilities; refreshing every " +
             std::to_string(refresh_.count()) + " ms");
    if (defaults.line)
        settings_ = *defaults.line;

    if (!setup.port.empty()) {
        // Unusable line settings are an error only when a port is asked for; a dry run goes on
        // with the default settings_.
        if (!defaults.line)
            throw SetupError("cannot open " + setup.port + ": " + defaults.lineProblem);
        const PortSpec spec = parsePortSpec(setup.port);
        std::unique_ptr<Transport> opened = openTransport(io, spec, settings_);
        if (setup.reconnect && spec.kind != PortSpec::Kind::Device) {
            auto wrapped = std::make_unique<ReconnectingLine>(
                io, std::move(opened), [&io, spec, settings = settings_](TransportOpened done) {
                    openTransportAsync(io, spec, settings, std::move(done));
                });
            // The plain pointer is taken before ownership moves into line_, and stays valid for as
            // long as line_ holds the transport.
            reconnecting_ = wrapped.get();
            opened = std::move(wrapped);
        }
        line_ = std::make_unique<PortSink>(std::move(opened));
        tell("port " + setup.port + " open at " + formatLineSettings(settings_) + " (" +
             defaults.lineType + ")");
    }
    if (!setup.record.empty()) {
        if (!defaults.line && caps.wellFormed() && !caps.lineSettings.empty())
            tell("the capabilities' line settings are unusable; the record says " +
                 formatLineSettings(settings_));
        record_ = std::make_unique<RecordSink>(io, setup.record, settings_);
    }

    session_ = std::make_unique<HostSession>(driver, clock_, refresh_, observer);
    if (line_)
        session_->addSink(*line_);
    if (record_)
        session_->addSink(*record_);
    scheduler_ = std::make_unique<LineScheduler>(
        io, *session_,
        line_ ? std::optional<LineScheduler::Line>({&line_->transport(), settings_}) : std::nullopt,
        [this](const std::exception &e) {
            // Only a PortError on a reconnecting line is let pass; a failed record, or anything
            // else, still ends the host.
            if (reconnecting_ != nullptr && dynamic_cast<const PortError *>(&e) != nullptr)
                return; // the line tells its loss, and comes back
            leave(WayOut::failure(e));
        });
    session_->addSink(*scheduler_); // after the line: it counts what the line took
    if (note)
        scheduler_->onOverload(note);
    policy_ = std::make_unique<ExitPolicy>(*session_);
    if (line_)
        policy_->addLine(line_->transport());
    // The policy runs this before the first stop telegram, so the front end's inputs and the
    // scheduler are silent by the time the stops are made.
    policy_->onLeaving([this] {
        for (const auto &stop : leaving_)
            stop();
        scheduler_->stop();
        if (line_)
            line_->transport().stop();
        // Empty until start() has run, and leave() may come before that.
        if (signals_)
            signals_->stop();
        // The stops go next, with nothing before them that the line can
        // still drop.
        if (line_ && scheduler_->unsentMayGo()) {
            // An exception here must not escape, or the policy would never get to its stops.
            try {
                line_->transport().discardUnsent();
            } catch (const std::exception &) {
                // The stops' own writes tell what the line does.
            }
        }
    });
}

// Members go in reverse order of declaration, so the session, which releases the driver instances
// as it goes, is destroyed before the clock, the record and the line it uses.
HostRuntime::~HostRuntime() = default;

void HostRuntime::start()
{
    if (line_)
        line_->transport().start({[](std::string_view) {}, // the cameras say nothing a host needs
                                  [this](const std::optional<std::string> &failure) {
                                      leave(WayOut::lineFailed(failure.value_or(
                                          line_->transport().name() + ": the line ended")));
                                  }});
    signals_.emplace(io_, [this](int number) { leave(WayOut::bySignal(number)); });
    // A record that fails between two calls ends the session as it fails.
    if (record_)
        record_->onFailure(
            [this](const std::string &message) { leave(WayOut::outputFailed(message)); });
}

bool HostRuntime::leave(const WayOut &way)
{
    if (!policy_->leave(way))
        return false;
    // Reached for the first way out only, with the policy's outcome complete; the loop is stopped
    // after the callbacks.
    for (const auto &done : stopped_)
        done();
    io_.stop();
    return true;
}

} // namespace ptztools
