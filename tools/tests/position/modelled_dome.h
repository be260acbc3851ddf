// ptzmon's modelled dome for the tests that drive a tool against it: the
// virtual camera on a pseudo-terminal linked at the scratch folder's "line",
// turning as the calibration in its "dome.toml" says and telling, as JSON
// rows, every telegram it hears.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "tool_process.h"

namespace ptztools::testing {

// Starts the dome on `calibration` with `options` added (--speed-error ...),
// its errors in "dome.err", and waits until it tells where its line is.
inline void startModelledDome(std::unique_ptr<ToolProcess> &dome, const ScratchDir &scratch,
                              const std::string &calibration,
                              const std::vector<std::string> &options = {})
{
    using namespace std::chrono_literals;
    std::ofstream(scratch.path("dome.toml")) << calibration;
    std::vector<std::string> args{PTZMON,
                                  "--json",
                                  "--virtual",
                                  "--link",
                                  scratch.path("line"),
                                  "--calibration",
                                  scratch.path("dome.toml")};
    args.insert(args.end(), options.begin(), options.end());
    dome = std::make_unique<ToolProcess>(args, ToolStreams{.errors = scratch.path("dome.err")});
    for (;;) {
        const auto line = dome->row(60s);
        ASSERT_TRUE(line) << "the modelled dome did not start: " << scratch.read("dome.err");
        const auto item = nlohmann::json::parse(*line, nullptr, false);
        if (item.is_object() && item.value("event", "") == "virtual")
            return;
    }
}

} // namespace ptztools::testing
