/*
 * Keeps link places and the folders leading to them in one hash, so that reach() can walk a path
 * from its top folder down and stop at the first part not found.
 */
#include "platform/zip/ziplinkplaces.h"

void ZipLinkPlaces::add(QByteArrayView place)
{
    if (place.isEmpty())
        return;
    const QByteArrayView kept = m_places.keep(place);
    // For "a/b/link" this adds "a" and "a/b" as false; a folder already kept as a link stays true.
    for (qsizetype at = kept.indexOf('/'); at > 0; at = kept.indexOf('/', at + 1))
        if (!m_ways.contains(kept.first(at)))
            m_ways.insert(kept.first(at), false);
    m_ways.insert(kept, true);
}

bool ZipLinkPlaces::reach(QByteArrayView place) const
{
    if (m_ways.isEmpty())
        return false;
    for (qsizetype at = 0;; ++at) {
        at = place.indexOf('/', at);
        const QByteArrayView way = at < 0 ? place : place.first(at);
        const auto found = m_ways.constFind(way);
        if (found == m_ways.cend())
            return false; // no link at or below this folder
        if (*found)
            return true;
        if (at < 0)
            return false; // a folder on the way to a link
    }
}

void ZipLinkPlaces::clear()
{
    // The keys are views into the arena, so they go first.
    m_ways = {};
    m_places.clear();
}
