#include "platform/zip/zipoverlap.h"

#include <algorithm>

namespace ZipOverlap {

std::vector<quint64> overlapping(std::vector<Extent> extents)
{
    std::stable_sort(extents.begin(), extents.end(), [](const Extent &a, const Extent &b) { return a.start < b.start; });
    std::vector<quint64> found;
    quint64 reached = 0; // where the data of the entries taken so far end
    bool first = true;
    for (const Extent &extent : extents) {
        if (!first && extent.start < reached) {
            found.push_back(extent.index);
            continue;
        }
        reached = std::max(reached, extent.leastEnd);
        first = false;
    }
    return found;
}

} // namespace ZipOverlap
