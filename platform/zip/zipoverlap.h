#pragma once

#include <QtGlobal>

#include <vector>

// Entries whose data overlap: several central records that read one compressed block
// over and over make a small archive write without end (a zip bomb). Other readers
// refuse such entries; no writer makes them. An entry whose recorded size alone runs
// over the whole local header of the entry after it is damaged instead: the entry after
// it is read.
namespace ZipOverlap {

// Where an entry lies: its local header, and the least end its data can have (past its
// name and compressed data, without local extra fields or a data descriptor).
struct Extent
{
    quint64 start = 0;
    quint64 leastEnd = 0;
    quint64 index = 0;
    // Its local header is there, whole, and agrees with its record.
    bool whole = false;
};

// The entries that are not read for where they lie.
struct Verdict
{
    // Entries that share the data of an entry before them (starting at its header, or
    // ending where it ends): all but the first of each group.
    std::vector<quint64> overlapping;
    // Damaged entries: those whose recorded size runs over the whole local header of an
    // entry after them, and those that start within another's data without a whole
    // header of their own.
    std::vector<quint64> damaged;
};

Verdict judge(std::vector<Extent> extents);

} // namespace ZipOverlap
