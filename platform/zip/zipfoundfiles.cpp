/*
 * Packs each file a walk found into a fixed-size record plus one run of text bytes in a shared
 * arena, and unpacks it on request. append() and replace() both write through store(), which lays
 * the texts out in a set order; text() finds one again by adding up the lengths before it, so the
 * two must change together. at() rebuilds a whole ZipSourceFile from copies, while name() and
 * openablePath() point straight into the arena.
 */
#include "platform/zip/zipfoundfiles.h"

#include "platform/zip/zipformat.h"

#include <QFile>

#include <cstring>

void ZipFoundFiles::append(const ZipSourceFile &file)
{
    Entry entry;
    store(entry, file);
    m_entries.push_back(entry);
}

void ZipFoundFiles::replace(qsizetype index, const ZipSourceFile &file)
{
    Entry &entry = m_entries[size_t(index)];
    // store() sets the flags afresh and a ZipSourceFile does not carry Listed, so the mark is
    // saved here and put back afterwards.
    const quint8 listed = entry.flags & Listed;
    store(entry, file);
    entry.flags |= listed;
}

void ZipFoundFiles::store(Entry &entry, const ZipSourceFile &file)
{
    const QByteArray name = file.entryName.toUtf8();
    const QByteArray comment = file.comment.toUtf8();
    // The order must be that of the Text enum, whose values index this array and the lengths.
    const QByteArray *texts[TextCount] = {&file.nativePath, &name, &file.nativeEntryName, &file.linkTarget, &comment};
    // A name stored with its path (or below the source) is the path's end: kept once.
    const bool nameInPath = !name.isEmpty() && file.nativePath.endsWith(name);
    // For the path "/a/b.txt" and the name "b.txt", with no other texts, this comes to 1 + 8 = 9
    // bytes, not 14.
    qsizetype total = 1; // the path's end mark
    for (int i = 0; i < TextCount; ++i)
        total += i == Name && nameInPath ? 0 : texts[i]->size();
    char *out = m_texts.take(total);
    entry.texts = out;
    for (int i = 0; i < TextCount; ++i) {
        // The length is noted even for a name that is not written, since text() counts back from
        // the path's end by it.
        entry.lengths[i] = quint32(texts[i]->size());
        if (i == Name && nameInPath)
            continue;
        std::memcpy(out, texts[i]->constData(), entry.lengths[i]);
        out += entry.lengths[i];
        if (i == Path)
            *out++ = '\0';
    }
    entry.flags = (file.directory ? Directory : 0) | (file.link ? Link : 0) | (nameInPath ? NameInPath : 0);
    entry.mode = file.mode;
    entry.attributes = file.attributes;
    entry.reason = file.reason;
    entry.size = file.size;
    entry.modified = file.modified;
    entry.accessed = file.accessed;
    entry.created = file.created;
    entry.device = file.device;
    entry.inode = file.inode;
}

QByteArrayView ZipFoundFiles::text(const Entry &entry, Text which) const
{
    const bool nameInPath = entry.flags & NameInPath;
    // With the path "/a/b.txt" (8 bytes) and the name "b.txt" (5), the name starts at byte 3.
    if (which == Name && nameInPath)
        return QByteArrayView(entry.texts + entry.lengths[Path] - entry.lengths[Name], qsizetype(entry.lengths[Name]));
    // Texts after the path lie one byte further on, past its end mark.
    const char *text = entry.texts + (which > Path ? 1 : 0);
    for (int i = 0; i < which; ++i)
        text += i == Name && nameInPath ? 0 : entry.lengths[i];
    return QByteArrayView(text, qsizetype(entry.lengths[which]));
}

QByteArray ZipFoundFiles::nativePath(qsizetype index) const
{
    return text(m_entries[size_t(index)], Path).toByteArray();
}

QByteArray ZipFoundFiles::openablePath(const Entry &entry)
{
    return QByteArray::fromRawData(entry.texts, qsizetype(entry.lengths[Path]));
}

QByteArrayView ZipFoundFiles::name(qsizetype index) const
{
    return text(m_entries[size_t(index)], Name);
}

ZipSourceFile ZipFoundFiles::at(qsizetype index) const
{
    const Entry &entry = m_entries[size_t(index)];
    ZipSourceFile file;
    file.nativePath = text(entry, Path).toByteArray();
    file.entryName = QString::fromUtf8(text(entry, Name));
    file.nativeEntryName = text(entry, NativeName).toByteArray();
    file.linkTarget = text(entry, LinkTarget).toByteArray();
    file.comment = QString::fromUtf8(text(entry, Comment));
    file.directory = entry.flags & Directory;
    file.link = entry.flags & Link;
    file.mode = entry.mode;
    file.attributes = entry.attributes;
    file.reason = entry.reason;
    file.size = entry.size;
    file.modified = entry.modified;
    file.accessed = entry.accessed;
    file.created = entry.created;
    file.device = entry.device;
    file.inode = entry.inode;
    return file;
}

QString ZipSourceFile::sourcePath() const
{
    return QFile::decodeName(nativePath);
}

QByteArray ZipSourceFile::entryNameBytes() const
{
    // Decoding the native bytes again shows whether the name was changed: a different text means
    // they no longer belong to it.
    if (!nativeEntryName.isEmpty() && entryName == ZipFormat::decodeName(nativeEntryName, 0))
        return nativeEntryName;
    return entryName.toUtf8();
}
