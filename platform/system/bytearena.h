#pragma once

#include <QByteArrayView>

#include <memory>
#include <vector>

// Many small texts kept as bytes in large blocks, with no allocation of their own: the
// bytes kept never move, so a view of them stays valid as long as the arena. For lists
// of millions of names and paths, where a string object each would cost more than its
// text.
class ByteArena
{
public:
    // Room for `size` bytes, one after the other, to be written by the caller.
    char *take(qsizetype size);
    // A copy of the bytes, kept.
    QByteArrayView keep(QByteArrayView bytes);
    // Forgets everything kept (every view becomes invalid).
    void clear();

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qsizetype m_room = 0; // of the last block
    qsizetype m_used = 0;
};
