#include "ratio_reporter.h"

#include <cstdio>
#include <optional>

namespace pwc::bench {
namespace {

struct Ratio {
    const char *name;
    const char *floor;
    double goal; // 0: reported without a goal
};

constexpr Ratio ratios[] = {
    {"movePtz_moving", "floor_send_26", 5},
    {"movePtz_stopping", "floor_send_26", 0},
    {"movePtz_idle", "floor_empty_call", 2},
    {"refresh_pan_tilt", "floor_send_26", 0},
    {"focus", "floor_send_18", 0},
    {"menu_key", "floor_send_18", 4},
    {"menu_key_repeated", "floor_send_18", 0},
    {"init_release_short", "floor_send_18", 0},
    {"init_release_many_elements/65536", "floor_send_18", 0},
    {"init_release_many_elements/1048576", "floor_send_18", 0},
    {"init_release_slow_scan/65536", "floor_send_18", 0},
    {"init_release_slow_scan/1048576", "floor_send_18", 0},
};

struct Flatness {
    const char *small;
    const char *large;
    double smallBytes;
    double largeBytes;
};

constexpr double flatnessGoal = 1.5;
constexpr Flatness flatness[] = {
    {"init_release_many_elements/65536", "init_release_many_elements/1048576", 65536, 1048576},
    {"init_release_slow_scan/65536", "init_release_slow_scan/1048576", 65536, 1048576},
};

const char *verdict(double value, double goal)
{
    if (goal == 0) {
        return "";
    }
    return value <= goal ? "met" : "MISSED";
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run> &runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        if (run.error_occurred) {
            continue;
        }
        // With repetitions the median stands for the case.
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
            continue;
        }
        nanosecondsPerCall_[run.run_name.str()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
}

void RatioReporter::Finalize()
{
    const auto find = [this](const char *name) -> std::optional<double> {
        const auto it = nanosecondsPerCall_.find(name);
        if (it == nanosecondsPerCall_.end()) {
            return std::nullopt;
        }
        return it->second;
    };

    std::printf("\n%-36s %12s  %-18s %10s  %s\n", "case", "ns/call", "floor", "ratio", "goal");
    for (const Ratio &r : ratios) {
        const auto time = find(r.name);
        const auto floor = find(r.floor);
        if (!time || !floor) {
            continue;
        }
        const double ratio = *time / *floor;
        std::printf("%-36s %12.2f  %-18s %9.2fx  ", r.name, *time, r.floor, ratio);
        if (r.goal != 0) {
            std::printf("<= %gx %s", r.goal, verdict(ratio, r.goal));
        }
        std::printf("\n");
    }

    std::printf("\n%-36s %12s %12s %10s  %s\n", "scan cost per byte", "64 KiB ns/B", "1 MiB ns/B",
                "ratio", "goal");
    for (const Flatness &f : flatness) {
        const auto small = find(f.small);
        const auto large = find(f.large);
        if (!small || !large) {
            continue;
        }
        const double perByteSmall = *small / f.smallBytes;
        const double perByteLarge = *large / f.largeBytes;
        const double ratio = perByteLarge / perByteSmall;
        std::printf("%-36s %12.3f %12.3f %9.2fx  <= %gx %s\n", f.small, perByteSmall, perByteLarge,
                    ratio, flatnessGoal, verdict(ratio, flatnessGoal));
    }
    ConsoleReporter::Finalize();
}

} // namespace pwc::bench
