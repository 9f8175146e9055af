#pragma once

#include <cstdint>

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

} // namespace ZipSelfExtractorBlock
