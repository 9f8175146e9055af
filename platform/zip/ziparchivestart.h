#pragma once

#include "platform/zip/zipselfextractorblock.h"

#include <cstdint>

// Where the archive a file holds begins and ends: the one door through which the engine's
// reader (list, test, restore, removal, the viewer, split and spanned sets) and the
// extractor (which has no Qt) find it, so that both read the same archive of one file.
//
// The end records decide first: the last ones in the file's tail that lead to a central
// directory. The archive begins where that directory's offsets say, moved by the bytes
// put in front of it (a stub, another archive, loose headers) without adjusting them;
// nothing in those bytes is the archive's. Only where no end records are sound is the
// archive found by its first local header, where the file itself places it (at its
// start, after a split mark, behind our extractor's block); the engine alone then also
// looks for the first whole entry behind another front.
namespace ZipArchiveStart {

using ReadAt = ZipSelfExtractorBlock::ReadAt;

// How well end records fit the file.
enum class Fit { None, Damaged, Empty, Sound };

// What the end records that count say, with the offsets as the file has them.
struct Ends
{
    Fit fit = Fit::None;
    std::uint64_t entries = 0;
    // Where the central directory really starts (for a set's records that name another
    // disk: the offset they give, within the disk they name).
    std::uint64_t directoryOffset = 0;
    std::uint64_t directorySize = 0;
    std::uint32_t disk = 0; // the number of the disk that holds the end records
    std::uint32_t directoryDisk = 0; // the disk the central directory starts on
    // Added to every offset the records and the directory give: the bytes put in front
    // of the archive without adjusting its offsets.
    std::uint64_t shift = 0;
    std::uint64_t recordsOffset = 0; // where the end records start in the file
    std::uint64_t commentOffset = 0;
    std::uint16_t commentLength = 0;
    std::uint64_t archiveEnd = 0; // where the archive ends in the file (bytes may follow it)
    // An archive of one file whose records give other disk numbers, or count other
    // entries on this disk than in all (read as one file, with disk numbers 0).
    bool atOdds = false;
};

// The end records of the file (of `fileSize` bytes): of the signatures in its last
// 64 KiB, the last that leads to a central directory (an earlier one may be the real
// record when later ones lie in its comment); else the best fit found. `asOneFile` reads
// them as those of an archive of one file whatever disk numbers they give; `laterPiece`:
// the file is a later piece of a set, whose own end records say so.
//
// Records whose archive is the data of a stored entry (a zip the archive holds, found
// last where the archive's own end is lost) are not the file's: their directory is
// refused, whatever stands in front of it otherwise.
Ends endRecords(const ReadAt &read, std::uint64_t fileSize, bool asOneFile = false, bool laterPiece = false);

// The end records that stand right after a whole central directory starting at
// `directory`, where the archive's entries followed from its first end: those of an
// archive with more bytes after it than end records are looked for in (padding to a
// block, a medium's tail). Fit::None unless they are sound and lead to that directory.
Ends endRecordsAfter(const ReadAt &read, std::uint64_t fileSize, std::uint64_t directory);

// Where the file itself places the archive's first entry: at its start, after the
// mark of a split set, or right behind our extractor's block (looked for in the file's
// first `fileSize` bytes, at most 64 MiB).
struct KnownStart
{
    std::int64_t header = -1; // the first local header there; -1 where none stands there
    std::uint64_t frontEnd = 0; // where our extractor's block ends: no entry stands before it
};
KnownStart knownStart(const ReadAt &read, std::uint64_t fileSize);

} // namespace ZipArchiveStart
