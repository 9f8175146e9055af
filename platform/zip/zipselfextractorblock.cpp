#include "platform/zip/zipselfextractorblock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ZipSelfExtractorBlock {

namespace {

// Read at once while looking for the block's mark.
constexpr std::size_t MarkSearchBlock = 1 << 20;

std::uint32_t littleEndian32(const unsigned char *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
}

// Whether `fields` are the block's texts, each whole, and nothing else.
bool textsWhole(const std::vector<unsigned char> &fields)
{
    std::size_t at = 0;
    for (int text = 0; text < TextCount; ++text) {
        if (fields.size() - at < 4)
            return false;
        const std::uint32_t length = littleEndian32(fields.data() + at);
        at += 4;
        if (fields.size() - at < length)
            return false;
        at += length;
    }
    return at == fields.size();
}

// Whether the mark at `at` ends a block: its fields' length before it, and those fields
// the texts.
bool endsBlock(const ReadAt &read, std::uint64_t at)
{
    unsigned char lengthBytes[4];
    if (at < 4 || read(at - 4, lengthBytes, 4) != 4)
        return false;
    const std::uint32_t fieldsSize = littleEndian32(lengthBytes);
    if (fieldsSize > MaxFieldsSize || fieldsSize > at - 4)
        return false;
    std::vector<unsigned char> fields(fieldsSize);
    return read(at - 4 - fieldsSize, fields.data(), fields.size()) == fields.size() && textsWhole(fields);
}

} // namespace

std::int64_t archiveStart(const ReadAt &read, std::uint64_t most)
{
    // Past the block by a mark, to find one that straddles its end.
    std::vector<unsigned char> bytes(MarkSearchBlock + MarkSize - 1);
    for (std::uint64_t from = 0; from < most; from += MarkSearchBlock) {
        const std::size_t got = read(from, bytes.data(), bytes.size());
        const auto end = bytes.begin() + std::ptrdiff_t(std::min(got, MarkSearchBlock + MarkSize - 1));
        for (auto at = std::search(bytes.begin(), end, Mark, Mark + MarkSize); at != end;
             at = std::search(at + 1, end, Mark, Mark + MarkSize)) {
            const std::uint64_t place = from + std::uint64_t(at - bytes.begin());
            if (place - from < MarkSearchBlock && endsBlock(read, place))
                return std::int64_t(place + MarkSize);
        }
        if (got < bytes.size())
            break;
    }
    return -1;
}

} // namespace ZipSelfExtractorBlock
