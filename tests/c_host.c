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

    CHECK(kivdll_execute(camera, 19, -1) == 0);
    CHECK(memcmp(line.last, "\002AD05;GC7:202122A\003", 18) == 0);
    CHECK(kivdll_execute(camera, 256, 0) == -1 && line.count == 4);
    CHECK(kivdll_execute(camera, 103, 0) == -2);

    kivdll_release(camera);
    puts("c_host: all exports answered");
    return 0;
}
