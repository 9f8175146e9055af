#include "platform/zip/zipextractorder.h"

#include <algorithm>

namespace {

// FNV-1a, 64 bits.
constexpr quint64 FnvOffset = 14695981039346656037ull;
constexpr quint64 FnvPrime = 1099511628211ull;
// Paths kept at least before those of finished slots are forgotten: well above the
// slots at work at once.
constexpr qsizetype KeptPaths = 1 << 14;

void forgetPathsBefore(QHash<quint64, qsizetype> &paths, qsizetype slot)
{
    paths.removeIf([slot](const QHash<quint64, qsizetype>::iterator it) { return it.value() < slot; });
}

} // namespace

ZipExtractOrder::ZipExtractOrder(qsizetype rootLength)
    : m_rootLength(rootLength)
    , m_forgetAt(KeptPaths)
{
}

qsizetype ZipExtractOrder::reach(qsizetype slot, QByteArrayView path, bool folder,
                                 const std::function<qsizetype()> &firstUnfinished)
{
    // Waiting for a finished slot is no wait at all.
    if (m_lastAt.size() + m_lastUnder.size() > m_forgetAt) {
        const qsizetype first = firstUnfinished();
        forgetPathsBefore(m_lastAt, first);
        forgetPathsBefore(m_lastUnder, first);
        m_forgetAt = std::max(KeptPaths, 2 * (m_lastAt.size() + m_lastUnder.size()));
    }
    qsizetype after = -1;
    quint64 hash = FnvOffset;
    for (qsizetype at = m_rootLength; at < path.size(); ++at) {
        if (path[at] == '/' && at > m_rootLength) {
            after = std::max(after, m_lastAt.value(hash, -1));
            m_lastUnder.insert(hash, slot);
        }
        hash = (hash ^ quint8(path[at])) * FnvPrime;
    }
    after = std::max({after, m_lastAt.value(hash, -1), m_lastUnder.value(hash, -1)});
    (folder ? m_lastUnder : m_lastAt).insert(hash, slot);
    return after;
}
