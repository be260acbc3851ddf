// The eight functions the host calls. Each forwards at once to the instance
// or the camera control; none lets an exception reach the host, and a null
// instance, name or action does nothing.
#include <cstring>
#include <new>

#include "control/commands.h"
#include "control/menu_keys.h"
#include "control/motion.h"
#include "interface/descriptors.h"
#include "interface/driver_instance.h"
#include "interface/integer_text.h"
#include "interface/parameter_scanner.h"
#include "panasonic_wv_cs850_old.h"

namespace {

constexpr const char *addressParameter = "address";

// The bus address the parameter text gives: 1, then the value of each
// "address" element in turn, so that the last one counts.
int32_t addressIn(const char *parameterText)
{
    int32_t address = 1;
    for (pwc::ParameterScanner scanner(parameterText); scanner.valid(); scanner.next()) {
        if (std::strcmp(scanner.name(), addressParameter) == 0) {
            address = pwc::readInteger(scanner.value());
        }
    }
    return address;
}

} // namespace

extern "C" {

KIVDLL_API DriverInstance *kivdll_init(void *hostContext, int64_t hostHandle,
                                       const char *parameterText, sendBytes transmit,
                                       int64_t hostReserved)
{
    try {
        auto *instance = new (std::nothrow) DriverInstance{};
        if (instance == nullptr) {
            return nullptr;
        }
        instance->hostHandle = hostHandle;
        instance->hostContext = hostContext;
        instance->sendBytes = transmit;
        instance->hostReserved = hostReserved;
        pwc::setAddress(*instance, addressIn(parameterText));
        return instance;
    } catch (...) {
        return nullptr;
    }
}

KIVDLL_API void kivdll_release(DriverInstance *instance) { delete instance; }

KIVDLL_API const char *const *kivdll_getModelList(void * /*unused*/) { return pwc::modelList; }

KIVDLL_API const char *kivdll_getCapabilities(void * /*unused*/) { return pwc::capabilitiesText; }

KIVDLL_API void *kivdll_getIcon(void * /*unused1*/, int32_t /*unused2*/, void * /*unused3*/)
{
    return nullptr;
}

KIVDLL_API void kivdll_handleEvent(DriverInstance *instance, const char *eventName,
                                   const char *action)
{
    if (instance == nullptr) {
        return;
    }
    try {
        pwc::handleMenuEvent(*instance, eventName, action);
    } catch (...) {
        // Not reached: a throwing transmit function is caught where it is
        // called (see transmit). This is the last guard for the host.
    }
}

KIVDLL_API int32_t kivdll_movePtz(DriverInstance *instance, int32_t pan, int32_t tilt, int32_t zoom)
{
    if (instance == nullptr) {
        return 0;
    }
    // Cannot throw: a throwing transmit function is caught where it is
    // called. Ends in the motion routine, which gives the result 0.
    return pwc::sendMotion(*instance, pan, tilt, zoom);
}

KIVDLL_API int32_t kivdll_execute(DriverInstance *instance, int32_t command, int32_t value)
{
    if (instance == nullptr) {
        return KIVDLL_RESULT_UNSUPPORTED;
    }
    try {
        return pwc::execute(*instance, command, value);
    } catch (...) {
        // Not reached, as above.
        return KIVDLL_RESULT_UNSUPPORTED;
    }
}

} // extern "C"
