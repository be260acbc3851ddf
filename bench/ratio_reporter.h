// The console output of Google Benchmark, followed by each case's time per
// call as a multiple of its floor measured in the same run, the goal for
// that ratio and whether it was met; and, for the set-up texts, the cost
// per byte at 1 MiB against 64 KiB.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pwc::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text, so that the output can go into files as it is.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    std::map<std::string, double> nanosecondsPerCall_;
};

} // namespace pwc::bench
