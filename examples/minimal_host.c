/* A minimal host: loads the driver library at run time, prints its
 * descriptors and the telegrams of a short session. */
#include <dlfcn.h>
#include <stdio.h>

#include "panasonic_wv_cs850_old.h"

static int32_t printTelegram(void *hostContext, const char *bytes, int32_t length)
{
    printf("  %s sends %2d bytes:", (const char *)hostContext, (int)length);
    for (int32_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)bytes[i];
        if (c >= 0x20 && c < 0x7f) {
            printf(" %c", c);
        } else {
            printf(" <%02X>", c);
        }
    }
    printf("\n");
    return length;
}

/* The exports' types, for looking them up by name. */
typedef const char *const *(*GetModelList)(void *);
typedef const char *(*GetCapabilities)(void *);
typedef DriverInstance *(*Init)(void *, int64_t, const char *, sendBytes, int64_t);
typedef void (*Release)(DriverInstance *);
typedef void (*HandleEvent)(DriverInstance *, const char *, const char *);
typedef int32_t (*MovePtz)(DriverInstance *, int32_t, int32_t, int32_t);
typedef int32_t (*Execute)(DriverInstance *, int32_t, int32_t);

#define LOOKUP(type, variable, name)                                        \
    type variable;                                                          \
    *(void **)(&variable) = dlsym(library, name);                           \
    if (variable == NULL) {                                                 \
        fprintf(stderr, "minimal_host: %s has no export %s\n", path, name); \
        return 2;                                                           \
    }

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "libpanasonic_wv_cs850_old.so";
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "minimal_host: cannot load %s: %s\n", path, dlerror());
        return 2;
    }
    LOOKUP(GetModelList, getModelList, "kivdll_getModelList")
    LOOKUP(GetCapabilities, getCapabilities, "kivdll_getCapabilities")
    LOOKUP(Init, init, "kivdll_init")
    LOOKUP(Release, release, "kivdll_release")
    LOOKUP(HandleEvent, handleEvent, "kivdll_handleEvent")
    LOOKUP(MovePtz, movePtz, "kivdll_movePtz")
    LOOKUP(Execute, execute, "kivdll_execute")

    for (const char *const *model = getModelList(NULL); *model != NULL; ++model) {
        printf("model: %s\n", *model);
    }
    printf("capabilities: %s\n", getCapabilities(NULL));

    char camera[] = "camera 7";
    DriverInstance *instance =
        init(camera, 0, "<parameter name='address'>7</parameter>", printTelegram, 0);
    if (instance == NULL) {
        fprintf(stderr, "minimal_host: no memory for an instance\n");
        return 1;
    }
    printf("press OPEN_CLOSE_MENU:\n");
    handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    printf("move pan 1201:\n");
    printf("  result %d\n", (int)movePtz(instance, 1201, 0, 0));
    printf("refresh (command %d):\n", KIVDLL_COMMAND_REFRESH);
    printf("  result %d\n", (int)execute(instance, KIVDLL_COMMAND_REFRESH, 0));
    printf("stop:\n");
    printf("  result %d\n", (int)movePtz(instance, 0, 0, 0));
    printf("preset command %d with preset 65 (the presets are %d to %d):\n",
           KIVDLL_COMMAND_PRESET_102, KIVDLL_PRESET_FIRST, KIVDLL_PRESET_LAST);
    printf("  result %d\n", (int)execute(instance, KIVDLL_COMMAND_PRESET_102, 65));
    release(instance);
    dlclose(library);
    return 0;
}
