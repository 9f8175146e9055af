#pragma once

#include <QtGlobal>

#include <vector>

// Entries whose data overlap: several central records that read one compressed block
// over and over make a small archive write without end (a zip bomb). Other readers
// refuse such entries; no writer makes them.
namespace ZipOverlap {

// Where an entry lies: its local header, and the least end its data can have (past its
// name and compressed data, without local extra fields or a data descriptor).
struct Extent
{
    quint64 start = 0;
    quint64 leastEnd = 0;
    quint64 index = 0;
};

// The indexes of the entries that start within the data of an entry before them (or at
// the same place as one listed before them): all but the first of each group.
std::vector<quint64> overlapping(std::vector<Extent> extents);

} // namespace ZipOverlap
