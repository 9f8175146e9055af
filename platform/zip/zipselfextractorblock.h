#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The layout of the block of texts between the extractor program and the archive, for
// the engine that writes it and the extractor (which has no Qt) that reads it: five
// texts (title, introduction, success, default folder, readme), each a 32-bit length
// and UTF-8 bytes, then the length of those fields (4 bytes) and the mark. Numbers are
// little-endian.
namespace ZipSelfExtractorBlock {

inline constexpr char Mark[] = "PdrlSfx1";
inline constexpr int MarkSize = sizeof Mark - 1;
inline constexpr int TrailerSize = 4 + MarkSize;
inline constexpr std::uint32_t MaxFieldsSize = 16u << 20;
inline constexpr int TextCount = 5;

// Reads up to `size` bytes of the file at `offset` into `data`: how many it read.
using ReadAt = std::function<std::size_t(std::uint64_t offset, unsigned char *data, std::size_t size)>;

// Where the archive behind our extractor starts: right after the first block whose
// texts stand whole before its mark, found within the file's first `most` bytes; -1
// when there is none (another front, or none at all). Neither the archive's end records
// nor its directory are needed. Asked through ZipArchiveStart::knownStart, where the
// engine's reader and the extractor itself find the archive behind the extractor.
std::int64_t archiveStart(const ReadAt &read, std::uint64_t most);

} // namespace ZipSelfExtractorBlock
