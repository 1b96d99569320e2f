#pragma once
// The median the benchmarks report: of an odd count the middle value, of an
// even count the mean of the two middle ones; 0 of none.

#include <algorithm>
#include <vector>

namespace quillane::bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

} // namespace quillane::bench
