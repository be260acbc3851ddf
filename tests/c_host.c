/* A host written in C: the host header must compile as C, and every export
 * must link and answer. Exits non-zero on the first wrong answer. */
#include <stdio.h>
#include <string.h>

#include "panasonic_wv_cs850_old.h"

struct Line {
    int count;
    char last[32];
    int32_t lastLength;
};

static int32_t record(void *hostContext, const char *bytes, int32_t length)
{
    struct Line *line = (struct Line *)hostContext;
    line->count++;
    line->lastLength = length;
    memcpy(line->last, bytes, (size_t)length);
    return length;
}

#define CHECK(condition)                                         \
    do {                                                         \
        if (!(condition)) {                                      \
            fprintf(stderr, "c_host: failed: %s\n", #condition); \
            return 1;                                            \
        }                                                        \
    } while (0)

int main(void)
{
    struct Line line = {0, {0}, 0};
    const char *const *models = kivdll_getModelList(NULL);
    CHECK(strcmp(models[0], "Panasonic WV-CS850 old") == 0 && models[1] == NULL);
    CHECK(strncmp(kivdll_getCapabilities(NULL), "<caps>", 6) == 0);
    CHECK(kivdll_getIcon(NULL, 0, NULL) == NULL);

    DriverInstance *camera =
        kivdll_init(&line, 1, "<parameter name='address'>5</parameter>", record, 2);
    CHECK(camera != NULL);

    kivdll_handleEvent(camera, "OK", "press");
    CHECK(line.count == 1 && line.lastLength == 18);
    CHECK(memcmp(line.last, "\002AD05;GC7:002194A\003", 18) == 0);

    CHECK(kivdll_movePtz(camera, 1201, 0, 0) == 0);
    CHECK(line.count == 2 && line.lastLength == 26);
    CHECK(memcmp(line.last, "\002AD05;GCF:202136C:2022600\003", 26) == 0);

    CHECK(kivdll_execute(camera, KIVDLL_COMMAND_FOCUS, -1) == KIVDLL_RESULT_HANDLED);
    CHECK(memcmp(line.last, "\002AD05;GC7:202122A\003", 18) == 0);
    CHECK(kivdll_execute(camera, KIVDLL_COMMAND_REFRESH, 0) == KIVDLL_RESULT_UNSUPPORTED &&
          line.count == 4);
    CHECK(kivdll_execute(camera, KIVDLL_COMMAND_PRESET_103, 0) ==
          KIVDLL_RESULT_PRESET_OUT_OF_RANGE);
    /* The names stand for the numbers hosts have always used. */
    CHECK(KIVDLL_COMMAND_FOCUS == 19 && KIVDLL_COMMAND_20 == 20 && KIVDLL_COMMAND_32_OFF == 32 &&
          KIVDLL_COMMAND_33_ON == 33 && KIVDLL_COMMAND_PRESET_102 == 102 &&
          KIVDLL_COMMAND_PRESET_103 == 103 && KIVDLL_COMMAND_104 == 104 &&
          KIVDLL_COMMAND_REFRESH == 256 && KIVDLL_PRESET_FIRST == 1 && KIVDLL_PRESET_LAST == 64);
    CHECK(KIVDLL_RESULT_HANDLED == 0 && KIVDLL_RESULT_UNSUPPORTED == -1 &&
          KIVDLL_RESULT_PRESET_OUT_OF_RANGE == -2);

    kivdll_release(camera);
    puts("c_host: all exports answered");
    return 0;
}
