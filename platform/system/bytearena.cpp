#include "platform/system/bytearena.h"

#include <algorithm>
#include <cstring>

namespace {

// Texts fill blocks of this size; a larger one has a block of its own.
constexpr qsizetype ArenaBlock = qsizetype(1) << 20;

} // namespace

char *ByteArena::take(qsizetype size)
{
    if (m_blocks.empty() || m_used + size > m_room) {
        m_room = std::max(ArenaBlock, size);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size_t(m_room)));
        m_used = 0;
    }
    char *room = m_blocks.back().get() + m_used;
    m_used += size;
    return room;
}

QByteArrayView ByteArena::keep(QByteArrayView bytes)
{
    char *copy = take(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(copy, bytes.data(), size_t(bytes.size()));
    return QByteArrayView(copy, bytes.size());
}

void ByteArena::clear()
{
    m_blocks.clear();
    m_room = 0;
    m_used = 0;
}
