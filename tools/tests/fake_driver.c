/* A driver of the kivdll_ interface that is broken on purpose, for the host's
 * error paths: built once with a capabilities text that is not XML, and once
 * without the execute entry point. */
#include <stddef.h>

#include "panasonic_wv_cs850_old.h"

struct DriverInstance {
    int unused;
};

static struct DriverInstance theInstance;
static const char *const models[] = {"Broken test camera", NULL};

DriverInstance *kivdll_init(void *hostContext, int64_t hostHandle, const char *parameterText,
                            sendBytes transmit, int64_t hostReserved)
{
    (void)hostContext, (void)hostHandle, (void)parameterText, (void)transmit, (void)hostReserved;
    return &theInstance;
}
void kivdll_release(DriverInstance *instance) { (void)instance; }
const char *const *kivdll_getModelList(void *unused)
{
    (void)unused;
    return models;
}
const char *kivdll_getCapabilities(void *unused)
{
    (void)unused;
    return "<caps><presetRange>1-64</presetRange><interface><settings>9600,8N1</caps>";
}
void *kivdll_getIcon(void *a, int32_t b, void *c)
{
    (void)a, (void)b, (void)c;
    return NULL;
}
void kivdll_handleEvent(DriverInstance *instance, const char *name, const char *action)
{
    (void)instance, (void)name, (void)action;
}
int32_t kivdll_movePtz(DriverInstance *instance, int32_t pan, int32_t tilt, int32_t zoom)
{
    (void)instance, (void)pan, (void)tilt, (void)zoom;
    return 0;
}
#ifndef FAKE_DRIVER_WITHOUT_EXECUTE
int32_t kivdll_execute(DriverInstance *instance, int32_t command, int32_t value)
{
    (void)instance, (void)command, (void)value;
    return -1;
}
#endif
