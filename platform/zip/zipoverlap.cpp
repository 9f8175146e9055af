#include "platform/zip/zipoverlap.h"

#include <algorithm>

namespace ZipOverlap {

Verdict judge(std::vector<Extent> extents)
{
    std::stable_sort(extents.begin(), extents.end(), [](const Extent &a, const Extent &b) { return a.start < b.start; });
    Verdict verdict;
    const Extent *last = nullptr; // the entry taken last: those taken lie apart
    for (const Extent &extent : extents) {
        if (!last || extent.start >= last->leastEnd) {
            last = &extent;
            continue;
        }
        // The entry starts within the data of the one taken last. Data that really are
        // shared (one header for two records, or one end for both) make a zip bomb. A
        // record that points into data where no header of its own lies is damaged; a
        // whole header there shows that the size of the one taken last is wrong.
        if (extent.start == last->start || extent.leastEnd == last->leastEnd) {
            verdict.overlapping.push_back(extent.index);
        } else if (!extent.whole) {
            verdict.damaged.push_back(extent.index);
        } else {
            verdict.damaged.push_back(last->index);
            last = &extent;
        }
    }
    return verdict;
}

} // namespace ZipOverlap
