// Lets a handler still queued on the loop find out that the object it was
// started for has gone: it holds a weak reference to the guard's token.
#pragma once

#include <memory>

namespace ptztools {

class StreamGuard {
public:
    std::weak_ptr<int> token() const { return token_; }

private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

} // namespace ptztools
