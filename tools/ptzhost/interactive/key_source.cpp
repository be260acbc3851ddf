#include "key_source.h"

namespace ptztools {

void KeySource::start(std::function<void(Key, bool down)> key, std::function<void()> lost)
{
    key_ = std::move(key);
    lost_ = std::move(lost);
    wait();
}

void KeySource::stop()
{
    key_ = nullptr;
    cancelWait();
}

void KeySource::wait()
{
    asyncWait([this](boost::system::error_code ec) {
        if (!key_ || ec == asio::error::operation_aborted)
            return;
        if (ec || !readAll())
            return lose();
        if (key_)
            wait();
    });
}

void KeySource::lose()
{
    auto lost = std::move(lost_);
    key_ = nullptr;
    if (lost)
        lost();
}

} // namespace ptztools
