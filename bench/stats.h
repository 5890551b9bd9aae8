#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kavlo::bench {

struct Summary {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Summary summarise(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

// One row: a name, then minimum, median and maximum in the unit given.
inline void printRow(const std::string& name, const Summary& s, const char* unit)
{
    std::printf("  %-34s %10.2f %10.2f %10.2f  %s\n", name.c_str(), s.min, s.median, s.max, unit);
}

inline void printHeader(const std::string& title)
{
    std::printf("%-36s %10s %10s %10s\n", title.c_str(), "min", "median", "max");
}

// The ratio of the medians against a target (none when it is 0), the figure judged. Beside it the ratio of the
// minimums, least disturbed by other work on the machine, and the median of the run-by-run ratios
// (measured[i] against floor[i], taken together), least disturbed by load that comes and goes.
inline void printRatio(const std::string& name, const std::vector<double>& measured,
                       const std::vector<double>& floor, double target)
{
    const Summary m = summarise(measured);
    const Summary f = summarise(floor);
    const double ratio = f.median > 0 ? m.median / f.median : 0;
    const double minRatio = f.min > 0 ? m.min / f.min : 0;
    std::vector<double> pairs;
    for (std::size_t i = 0; i < std::min(measured.size(), floor.size()); ++i) {
        if (floor[i] > 0)
            pairs.push_back(measured[i] / floor[i]);
    }
    std::printf("  %-34s %10.3f  (minimums %.3f, run by run %.3f)", name.c_str(), ratio, minRatio,
                summarise(pairs).median);
    if (target > 0)
        std::printf("  target <= %.2f: %s", target, ratio <= target ? "holds" : "DOES NOT HOLD");
    std::printf("\n");
}

} // namespace kavlo::bench
