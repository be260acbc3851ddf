/*
 * Host interface of the Panasonic WV-CS850 (old protocol) pan-tilt-zoom driver.
 *
 * This is the only header a host needs. It compiles as C and as C++.
 *
 * A host creates one driver instance per camera with kivdll_init(), drives
 * it with kivdll_movePtz(), kivdll_execute() and kivdll_handleEvent(), and
 * ends it with kivdll_release(). Every call turns into zero or more camera
 * telegrams, each handed to the host's transmit function before the call
 * returns. The driver never reads from the serial line, starts no threads
 * and keeps no global mutable state; calls on one instance must not overlap.
 */
#ifndef PANASONIC_WV_CS850_OLD_H
#define PANASONIC_WV_CS850_OLD_H

#include <stdint.h>

#if defined(_WIN32)
#    if defined(PANASONIC_WV_CS850_OLD_BUILDING)
#        define KIVDLL_API __declspec(dllexport)
#    elif defined(PANASONIC_WV_CS850_OLD_STATIC) /* linked in, not loaded as a DLL */
#        define KIVDLL_API
#    else
#        define KIVDLL_API __declspec(dllimport)
#    endif
#elif defined(__GNUC__)
#    define KIVDLL_API __attribute__((visibility("default")))
#else
#    define KIVDLL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** One camera driven by the host. Opaque: created by kivdll_init(), owned by
 *  the host until kivdll_release(). */
typedef struct DriverInstance DriverInstance;

/**
 * The host's transmit function.
 *
 * @param hostContext  the context pointer the host gave to kivdll_init().
 * @param bytes        the first byte of one complete telegram; valid only
 *                     during the call and not NUL-terminated.
 * @param length       the telegram's length in bytes (18 or 26).
 * @return             anything; the driver does not look at it.
 */
typedef int32_t (*sendBytes)(void *hostContext, const char *bytes, int32_t length);

/**
 * Creates a driver instance for one camera.
 *
 * @param hostContext    passed back unchanged as the first argument of every
 *                       sendBytes call made for this instance.
 * @param hostHandle     a host value the driver keeps and never reads.
 * @param parameterText  NUL-terminated set-up text holding parameter elements
 *                       such as <parameter name='address'>7</parameter>;
 *                       may be NULL. Without a usable "address" element the
 *                       camera's bus address is 1.
 * @param transmit       the host's transmit function; NULL means nothing is
 *                       transmitted while every other effect stays the same.
 * @param hostReserved   a host value the driver keeps and never reads.
 * @return               the new instance, or NULL when no memory was
 *                       available for it.
 */
KIVDLL_API DriverInstance *kivdll_init(void *hostContext, int64_t hostHandle,
                                       const char *parameterText, sendBytes transmit,
                                       int64_t hostReserved);

/**
 * Destroys an instance created by kivdll_init().
 *
 * @param instance  the instance; NULL does nothing. It must not be used again.
 */
KIVDLL_API void kivdll_release(DriverInstance *instance);

/**
 * Lists the camera models this driver drives.
 *
 * @param unused  not read.
 * @return        a NULL-terminated array of model names ("Panasonic WV-CS850
 *                old"), owned by the library and never freed by the host.
 */
KIVDLL_API const char *const *kivdll_getModelList(void *unused);

/**
 * Describes what the driver supports.
 *
 * @param unused  not read.
 * @return        a NUL-terminated XML text (preset range, pan-tilt-zoom and
 *                focus support, set-up parameters with their defaults, line
 *                settings, timer interval), owned by the library.
 */
KIVDLL_API const char *kivdll_getCapabilities(void *unused);

/**
 * Asks for the driver's icon. This driver has none.
 *
 * @param unused1  not read.
 * @param unused2  not read.
 * @param unused3  not read.
 * @return         NULL (all 64 bits zero, so a host that reads the result as
 *                 an integer sees 0 as well).
 */
KIVDLL_API void *kivdll_getIcon(void *unused1, int32_t unused2, void *unused3);

/**
 * Reports a button event of the host's user interface.
 *
 * A "press" of OPEN_CLOSE_MENU, OPEN_MENU_S, OK, NORTH, SOUTH, WEST or EAST
 * sends one menu-key telegram; any other name or action does nothing.
 *
 * @param instance   the instance; NULL does nothing.
 * @param eventName  NUL-terminated event name, compared case-sensitively;
 *                   NULL does nothing.
 * @param action     NUL-terminated action word; NULL does nothing.
 */
KIVDLL_API void kivdll_handleEvent(DriverInstance *instance, const char *eventName,
                                   const char *action);

/**
 * Sets the continuous motion of the camera.
 *
 * Pan and tilt speeds are stepped to the camera's 16 speed steps (a speed
 * beyond +-21474836 moves at the top step); only the sign of the zoom speed
 * reaches the camera. All three zero stops the camera. The motion is kept
 * and re-sent by command 256 of kivdll_execute().
 *
 * @param instance  the instance; NULL does nothing.
 * @param pan       pan speed, positive to the right.
 * @param tilt      tilt speed, positive upwards.
 * @param zoom      zoom speed, positive to zoom in.
 * @return          always 0.
 */
KIVDLL_API int32_t kivdll_movePtz(DriverInstance *instance, int32_t pan, int32_t tilt,
                                  int32_t zoom);

/**
 * Runs a numbered command.
 *
 * Command 19 drives the focus (value's sign: positive far, negative near, 0
 * stop); command 256 re-sends the motion in progress (the host's refresh
 * timer); 102 and 103 take a preset number 1 to 64; 20, 32, 33 and 104 are
 * accepted and send nothing.
 *
 * @param instance  the instance; NULL returns -1.
 * @param command   the command number.
 * @param value     the command's value.
 * @return          0 when handled, -1 for an unsupported command and for
 *                  command 256, -2 for a preset number outside 1 to 64.
 */
KIVDLL_API int32_t kivdll_execute(DriverInstance *instance, int32_t command, int32_t value);

#ifdef __cplusplus
}
#endif

#endif /* PANASONIC_WV_CS850_OLD_H */
