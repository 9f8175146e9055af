#pragma once

#include "platform/system/bytearena.h"

#include <QByteArrayView>
#include <QHash>

// The places below an extraction folder (paths relative to it, as ZipExtractPath::place
// gives them) where a restore makes symbolic links: an entry at one of them, or in a
// folder below one, would be written through the link, and is refused. The restore keeps
// the links it made; the archive viewer, judging a restore of every entry, the links of
// every entry that places one. Each link is kept with the folders on the way to it, so
// that a place is looked up only as far as it follows a way to a link (a lookup or two
// for most); with no link kept, nothing is looked up.
class ZipLinkPlaces
{
public:
    void add(QByteArrayView place);
    // Whether an entry at `place` would be written through a link kept.
    bool reach(QByteArrayView place) const;
    void clear();

private:
    ByteArena m_places;
    // A link's place (true), or a folder on the way to one (false).
    QHash<QByteArrayView, bool> m_ways;
};
