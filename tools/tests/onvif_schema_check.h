// Validates the gateway's answers against the ONVIF schemas (Debian's
// python3-xmlschema through onvif_schema_check.py). Without the schemas'
// folder the test is skipped with a notice, except under CI.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "tool_process.h"

namespace ptzonvif::testing {

// True when the schemas are there; otherwise skips (or fails under CI).
#define PTZ_REQUIRE_ONVIF_SCHEMAS()                                                                \
    do {                                                                                           \
        if (!std::filesystem::is_directory(ONVIF_SCHEMA_DIR)) {                                    \
            const char *ci = std::getenv("CI");                                                    \
            if (ci != nullptr && std::string(ci) == "true")                                        \
                FAIL() << "no ONVIF schemas in " << ONVIF_SCHEMA_DIR << " (set ONVIF_SCHEMA_DIR)"; \
            GTEST_SKIP() << "no ONVIF schemas in " << ONVIF_SCHEMA_DIR                             \
                         << ": answers not validated (set ONVIF_SCHEMA_DIR)";                      \
        }                                                                                          \
    } while (false)

// Every answer valid; the checker's report otherwise.
inline void expectValidAnswers(const std::vector<std::string> &answers)
{
    const ptztools::testing::ScratchDir scratch("onvif-answers");
    const std::filesystem::path &dir = scratch.dir();
    std::string command = "'" + std::string(PYTHON3) + "' '" + ONVIF_SCHEMA_CHECK + "' '" +
                          std::string(ONVIF_SCHEMA_DIR) + "'";
    int n = 0;
    for (const std::string &answer : answers) {
        const auto file = dir / ("answer-" + std::to_string(++n) + ".xml");
        std::ofstream(file) << answer;
        command += " '" + file.string() + "'";
    }
    command += " 2>&1";
    const auto checked = ptztools::testing::runTool(ptztools::testing::shellCommand(command), {});
    const std::string &out = checked.output;
    const auto status = checked.status;
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find(std::to_string(n) + " answers checked: all valid"), std::string::npos)
        << out;
}

} // namespace ptzonvif::testing
