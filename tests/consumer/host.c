/* A host linked against the installed driver: calls every export once and
 * checks the one telegram that a menu key press sends. Exits 0 when all is as
 * expected, and 1 with a message per mismatch otherwise. */
#include <stdio.h>
#include <string.h>

#include "panasonic_wv_cs850_old.h"
#include "panasonic_wv_cs850_old_version.h"

struct Recorder {
    int telegrams;
    char last[32];
    int32_t lastLength;
};

static int32_t record(void *hostContext, const char *bytes, int32_t length)
{
    struct Recorder *recorder = (struct Recorder *)hostContext;
    ++recorder->telegrams;
    recorder->lastLength = length;
    if (length > 0 && (size_t)length <= sizeof recorder->last) {
        memcpy(recorder->last, bytes, (size_t)length);
    }
    return length;
}

static int failures = 0;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "host: %s\n", what);
        ++failures;
    }
}

int main(void)
{
    char version[32];
    snprintf(version, sizeof version, "%d.%d.%d", PANASONIC_WV_CS850_OLD_VERSION_MAJOR,
             PANASONIC_WV_CS850_OLD_VERSION_MINOR, PANASONIC_WV_CS850_OLD_VERSION_PATCH);
    check(strcmp(version, EXPECTED_VERSION) == 0, "version macros differ from the package");
    check(strcmp(PANASONIC_WV_CS850_OLD_VERSION_STRING, EXPECTED_VERSION) == 0,
          "version string differs from the package");

    const char *const *models = kivdll_getModelList(NULL);
    check(models != NULL && models[0] != NULL && strcmp(models[0], "Panasonic WV-CS850 old") == 0 &&
              models[1] == NULL,
          "model list is not the one WV-CS850 name");
    const char *capabilities = kivdll_getCapabilities(NULL);
    check(capabilities != NULL && strncmp(capabilities, "<caps>", 6) == 0,
          "capabilities text does not start with <caps>");
    check(kivdll_getIcon(NULL, 0, NULL) == NULL, "an icon was returned");

    struct Recorder recorder = {0, {0}, 0};
    DriverInstance *instance =
        kivdll_init(&recorder, 0, "<parameter name='address'>7</parameter>", record, 0);
    check(instance != NULL, "kivdll_init returned no instance");
    if (instance == NULL) {
        return 1;
    }

    /* Opening the menu of the camera at address 7. */
    static const char openMenu[18] = {0x02, 'A', 'D', '0', '7', ';', 'G', 'C', '7',
                                      ':',  '0', '0', '2', '1', '9', '4', '0', 0x03};
    kivdll_handleEvent(instance, "OPEN_CLOSE_MENU", "press");
    check(recorder.telegrams == 1, "OPEN_CLOSE_MENU did not send exactly one telegram");
    check(recorder.lastLength == 18 && memcmp(recorder.last, openMenu, 18) == 0,
          "OPEN_CLOSE_MENU sent the wrong telegram");

    check(kivdll_movePtz(instance, 0, 0, 0) == 0, "kivdll_movePtz did not return 0");
    check(recorder.telegrams == 1, "stopping a camera at rest sent a telegram");
    check(kivdll_execute(instance, KIVDLL_COMMAND_PRESET_102, 65) ==
              KIVDLL_RESULT_PRESET_OUT_OF_RANGE,
          "preset 65 was not refused with -2");

    kivdll_release(instance);
    kivdll_release(NULL);

    if (failures == 0) {
        printf("host: driver %s works as installed\n", PANASONIC_WV_CS850_OLD_VERSION_STRING);
    }
    return failures == 0 ? 0 : 1;
}
