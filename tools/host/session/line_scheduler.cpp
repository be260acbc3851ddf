#include "line_scheduler.h"

#include <algorithm>

#include "telegram_time.h"

namespace ptztools {
namespace {

// How much later than the line's rate says a serial device server may put
// the last bytes on its line.
constexpr std::chrono::milliseconds kServerLag{100};

} // namespace

LineScheduler::LineScheduler(asio::io_context &io, HostSession &session, std::optional<Line> line,
                             Failed failed)
    : io_(io), session_(session), line_(line), failed_(std::move(failed)), timer_(io)
{
    session_.scheduleRefreshes();
    // A call made around the scheduler (a selection, the stops of the way
    // out) may have changed when the next refresh is due.
    session_.onScheduleChanged([this] { schedulePump(); });
    schedulePump();
}

LineScheduler::~LineScheduler() { session_.onScheduleChanged(nullptr); }

void LineScheduler::request(int camera, Kind kind, std::function<void()> call)
{
    if (stopped_)
        return;
    const auto now = Clock::now();
    if (kind != Kind::Call) {
        // The camera's wanted motion: it replaces one not made yet, in its
        // place in the queue.
        const auto older = std::find_if(requests_.begin(), requests_.end(), [&](const Request &r) {
            return r.camera == camera && r.kind != Kind::Call;
        });
        if (older != requests_.end()) {
            older->kind = kind;
            older->call = std::move(call);
            pump();
            return;
        }
    }
    requests_.push_back({camera, kind, std::move(call), now});
    pump();
}

void LineScheduler::stop()
{
    stopped_ = true;
    requests_.clear();
    timer_.cancel();
    armedFor_.reset();
    session_.onScheduleChanged(nullptr);
}

bool LineScheduler::waitingFor(int camera) const
{
    return std::any_of(requests_.begin(), requests_.end(),
                       [&](const Request &r) { return r.camera == camera; });
}

bool LineScheduler::unsentMayGo()
{
    const auto now = Clock::now();
    const std::vector<int> moving = session_.camerasInMotion();
    // A motion or a refresh of a camera that the stops will stop: the stops
    // make it stale. Anything else (a menu key, a stop) must arrive.
    const auto stillMoving = [&](const Written &w) {
        return w.motion && std::find(moving.begin(), moving.end(), w.camera) != moving.end();
    };
    const auto held =
        paced() && line_->transport != nullptr ? line_->transport->unsentBytes() : std::nullopt;
    if (!held) {
        // A serial device server passes the bytes on a little after the
        // line's rate says: those near their time count as held too.
        const auto heldSince = now - kServerLag;
        bool any = false;
        for (const Written &w : recent_) {
            if (w.done <= heldSince)
                continue;
            if (!stillMoving(w))
                return false;
            any = true;
        }
        return any;
    }
    // The device holds the last `held` bytes written. (A pseudo-terminal
    // says none even while its reader has not read them: nothing is thrown
    // away there.)
    if (*held == 0)
        return false;
    std::size_t covered = 0;
    for (auto w = recent_.rbegin(); covered < *held; ++w) {
        if (w == recent_.rend() || !stillMoving(*w))
            return false;
        covered += w->bytes;
    }
    return true;
}

bool LineScheduler::lineFree(Clock::time_point now)
{
    if (!paced() || busyUntil_ <= now)
        return true;
    // A serial device that counts what it holds says better than the rate.
    const auto unsent =
        line_->transport != nullptr ? line_->transport->unsentBytes() : std::nullopt;
    if (!unsent)
        return false;
    if (*unsent == 0) {
        busyUntil_ = now;
        return true;
    }
    busyUntil_ = std::min(busyUntil_, now + std::chrono::duration_cast<Clock::duration>(
                                                lineTime(line_->settings, *unsent)));
    return false;
}

void LineScheduler::sendFrom(int camera, std::string_view bytes)
{
    const auto now = Clock::now();
    if (paced()) {
        busyUntil_ = std::max(busyUntil_, now) + std::chrono::duration_cast<Clock::duration>(
                                                     lineTime(line_->settings, bytes.size()));
        constexpr std::size_t kRemembered = 64; // more than a device server holds
        if (recent_.size() == kRemembered)
            recent_.pop_front();
        recent_.push_back({camera, bytes.size(), busyUntil_, makingMotion_});
    }
    if (onLine_)
        onLine_(camera, bytes, paced() ? busyUntil_ : now);
}

void LineScheduler::run(const std::function<void()> &call, bool motion)
{
    makingMotion_ = motion;
    try {
        call();
    } catch (const SessionError &) {
        // The call's own to tell; the line goes on.
    } catch (const std::exception &e) {
        makingMotion_ = false;
        if (failed_)
            failed_(e);
    }
    makingMotion_ = false;
    checkLoad();
}

void LineScheduler::checkLoad()
{
    if (warned_ || !paced() || !overload_ || stopped_)
        return;
    const auto moving = session_.refreshesDue(Clock::time_point::max()).size();
    const auto carries = camerasLineCarries(line_->settings, session_.refreshInterval());
    if (moving <= carries)
        return;
    warned_ = true;
    overload_(std::to_string(moving) + " cameras moving: their refreshes need more than a " +
              formatLineSettings(line_->settings) + " line carries in the " +
              std::to_string(session_.refreshInterval().count()) +
              " ms timer interval (it carries " + std::to_string(carries) +
              "), so the refreshes come late; the stops still go first");
}

void LineScheduler::pump()
{
    if (stopped_ || pumping_)
        return;
    pumping_ = true;
    while (!stopped_) {
        const auto now = Clock::now();
        if (!lineFree(now)) {
            arm(busyUntil_);
            break;
        }
        // A stop first; then the calls asked, in their order, unless a
        // refresh (of a camera no call waits for) is already a whole timer
        // interval late: the host's calls are what it wants now, and a flood
        // of them still leaves the others' refreshes their turn.
        auto pick = std::find_if(requests_.begin(), requests_.end(),
                                 [](const Request &r) { return r.kind == Kind::Stop; });
        if (pick == requests_.end())
            pick = requests_.begin();
        std::optional<int> refresh;
        for (const HostSession::DueRefresh &due : session_.refreshesDue(now)) {
            if (waitingFor(due.camera))
                continue;
            if (pick == requests_.end() ||
                (pick->kind != Kind::Stop && due.due + session_.refreshInterval() < pick->asked))
                refresh = due.camera;
            break;
        }
        if (refresh) {
            run([&] { session_.refresh(*refresh); }, true);
            continue;
        }
        if (pick != requests_.end()) {
            const std::function<void()> call = std::move(pick->call);
            const bool motion = pick->kind == Kind::Motion;
            requests_.erase(pick);
            run(call, motion);
            continue;
        }
        if (const auto next = session_.nextRefresh())
            arm(*next);
        break;
    }
    pumping_ = false;
}

void LineScheduler::schedulePump()
{
    if (pumpPosted_ || stopped_)
        return;
    pumpPosted_ = true;
    asio::post(io_, [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.expired())
            return;
        pumpPosted_ = false;
        pump();
    });
}

void LineScheduler::arm(Clock::time_point when)
{
    if (armedFor_ == when)
        return;
    armedFor_ = when;
    timer_.expires_at(when);
    timer_.async_wait([this](boost::system::error_code ec) {
        if (ec)
            return;
        armedFor_.reset();
        pump();
    });
}

} // namespace ptztools
