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

// The ratio of the medians against a target; the minimums' ratio beside it, as the figure least
// disturbed by other work on the machine.
inline void printRatio(const std::string& name, const Summary& measured, const Summary& floor, double target)
{
    const double ratio = floor.median > 0 ? measured.median / floor.median : 0;
    const double minRatio = floor.min > 0 ? measured.min / floor.min : 0;
    std::printf("  %-34s %10.3f  (minimums %.3f)  target <= %.2f: %s\n", name.c_str(), ratio, minRatio, target,
                ratio <= target ? "holds" : "DOES NOT HOLD");
}

} // namespace kavlo::bench
