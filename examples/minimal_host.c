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

#define LOOKUP(type, name)                                                   \
    type name = (type)dlsym(library, #name);                                 \
    if (name == NULL) {                                                      \
        fprintf(stderr, "minimal_host: %s has no export %s\n", path, #name); \
        return 2;                                                            \
    }

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "libpanasonic_wv_cs850_old.so";
    void *library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "minimal_host: cannot load %s: %s\n", path, dlerror());
        return 2;
    }
    LOOKUP(const char *const *(*)(void *), kivdll_getModelList)
    LOOKUP(const char *(*)(void *), kivdll_getCapabilities)
    LOOKUP(DriverInstance * (*)(void *, int64_t, const char *, sendBytes, int64_t), kivdll_init)
    LOOKUP(void (*)(DriverInstance *), kivdll_release)
    LOOKUP(void (*)(DriverInstance *, const char *, const char *), kivdll_handleEvent)
    LOOKUP(int32_t(*)(DriverInstance *, int32_t, int32_t, int32_t), kivdll_movePtz)
    LOOKUP(int32_t(*)(DriverInstance *, int32_t, int32_t), kivdll_execute)

    for (const char *const *model = kivdll_getModelList(NULL); *model != NULL; ++model) {
        printf("model: %s\n", *model);
    }
    printf("capabilities: %s\n", kivdll_getCapabilities(NULL));

    char camera[] = "camera 7";
    DriverInstance *instance =
        kivdll_init(camera, 0, "<parameter name='address'>7</parameter>", printTelegram, 0);
    if (instance == NULL) {
        fprintf(stderr, "minimal_host: no memory for an instance\n");
        return 1;
    }
    printf("press OPEN_CLOSE_MENU:\n");
    kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    printf("move pan 1201:\n");
    printf("  result %d\n", (int)kivdll_movePtz(instance, 1201, 0, 0));
    printf("refresh (command 256):\n");
    printf("  result %d\n", (int)kivdll_execute(instance, 256, 0));
    printf("stop:\n");
    printf("  result %d\n", (int)kivdll_movePtz(instance, 0, 0, 0));
    printf("go to preset 65:\n");
    printf("  result %d\n", (int)kivdll_execute(instance, 102, 65));
    kivdll_release(instance);
    dlclose(library);
    return 0;
}
