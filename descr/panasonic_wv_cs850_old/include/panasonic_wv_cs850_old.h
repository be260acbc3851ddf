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
 *
 * A C++ host's transmit function may throw: that telegram is lost, no
 * exception reaches the host through the driver, and the driver goes on as
 * if the function had returned (the rest of the call's telegrams are sent,
 * the motion and the menu state are kept, the result stays the same).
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
 *                       may be NULL. The camera's bus address is the value of
 *                       the last well-formed element named exactly "address",
 *                       read as strtol reads a base-10 number: leading white
 *                       space skipped, an optional sign, the digits up to the
 *                       first other character. A value without digits
 *                       ("abc", "x7") gives 0; one beyond the 32-bit range
 *                       gives the nearest limit; no other range check
 *                       follows. Without such an element (none at all, or
 *                       only ones with an empty value, a name or value over
 *                       64 characters or no closing tag) the address is 1.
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
 * and re-sent by KIVDLL_COMMAND_REFRESH of kivdll_execute().
 *
 * @param instance  the instance; NULL does nothing.
 * @param pan       pan speed, positive to the right.
 * @param tilt      tilt speed, positive upwards.
 * @param zoom      zoom speed, positive to zoom in.
 * @return          always 0.
 */
KIVDLL_API int32_t kivdll_movePtz(DriverInstance *instance, int32_t pan, int32_t tilt,
                                  int32_t zoom);

/** Command numbers of kivdll_execute(). Any other number is unsupported. */
enum KivdllCommand {
    /** Drives the focus by the value's sign: positive far, negative near,
     *  0 stop. */
    KIVDLL_COMMAND_FOCUS = 19,
    /** Accepted; sends nothing. */
    KIVDLL_COMMAND_20 = 20,
    /** The accepted on/off pair, off and on; they send nothing. */
    KIVDLL_COMMAND_32_OFF = 32,
    KIVDLL_COMMAND_33_ON = 33,
    /** The two preset commands; each takes a preset number from
     *  KIVDLL_PRESET_FIRST to KIVDLL_PRESET_LAST and sends nothing. */
    KIVDLL_COMMAND_PRESET_102 = 102,
    KIVDLL_COMMAND_PRESET_103 = 103,
    /** Accepted; sends nothing. */
    KIVDLL_COMMAND_104 = 104,
    /** Re-sends the motion in progress (the host's refresh timer); answers
     *  KIVDLL_RESULT_UNSUPPORTED whether or not it sent anything. */
    KIVDLL_COMMAND_REFRESH = 256
};

/** The preset numbers the preset commands take (the capabilities' range). */
enum KivdllPresetRange { KIVDLL_PRESET_FIRST = 1, KIVDLL_PRESET_LAST = 64 };

/** Results of kivdll_execute(). */
enum KivdllResult {
    KIVDLL_RESULT_HANDLED = 0,
    /** An unsupported command, the refresh command, or a NULL instance. */
    KIVDLL_RESULT_UNSUPPORTED = -1,
    /** A preset command's number outside KIVDLL_PRESET_FIRST to
     *  KIVDLL_PRESET_LAST. */
    KIVDLL_RESULT_PRESET_OUT_OF_RANGE = -2
};

/**
 * Runs a numbered command (enum KivdllCommand).
 *
 * @param instance  the instance; NULL returns KIVDLL_RESULT_UNSUPPORTED.
 * @param command   the command number.
 * @param value     the command's value.
 * @return          a KivdllResult: KIVDLL_RESULT_HANDLED, or
 *                  KIVDLL_RESULT_UNSUPPORTED for an unsupported command and
 *                  for KIVDLL_COMMAND_REFRESH, or
 *                  KIVDLL_RESULT_PRESET_OUT_OF_RANGE. A transmit function
 *                  that throws does not change the result.
 */
KIVDLL_API int32_t kivdll_execute(DriverInstance *instance, int32_t command, int32_t value);

#ifdef __cplusplus
}
#endif

#endif /* PANASONIC_WV_CS850_OLD_H */
