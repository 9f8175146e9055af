#pragma once

#include "platform/zip/zipformat.h"

#include <QByteArray>

#include <memory>

// Checks the data of an entry that is copied as it is from another archive: stored or
// deflated data is read (inflated) on the way and its CRC and size compared with what
// the entry's record says. Data that cannot be checked here (encrypted, or another
// method) counts as sound.
class ZipEntryCheck
{
public:
    explicit ZipEntryCheck(const ZipFormat::EntryRecord &record);
    ~ZipEntryCheck();
    ZipEntryCheck(const ZipEntryCheck &) = delete;
    ZipEntryCheck &operator=(const ZipEntryCheck &) = delete;

    // The entry's data, in order, piece by piece.
    void add(const QByteArray &data);
    // After the last piece: whether the data held what the record says.
    bool sound() const;

private:
    void take(const char *data, qsizetype size);

    struct Inflater;
    const ZipFormat::EntryRecord &m_record;
    bool m_checked;
    bool m_failed = false;
    bool m_ended = false;
    quint32 m_crc = 0;
    quint64 m_size = 0;
    std::unique_ptr<Inflater> m_inflater;
};
