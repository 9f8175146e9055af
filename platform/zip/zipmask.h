#pragma once

#include <QString>
#include <QStringList>

// File masks joined by "|": "*" any run of characters, "?" any one, "[...]" one of the
// listed characters ("[!...]" one not listed, "a-f" a range). A mask without "/" is
// compared with the file's name, a mask with one with its full path; case is ignored.
class ZipMaskList
{
public:
    explicit ZipMaskList(const QString &joined);

    bool isEmpty() const { return m_masks.isEmpty(); }
    bool matches(const QString &path, const QString &name) const;
    // The masks that are full paths (they also name what to take when no file
    // pattern was added).
    QStringList paths() const;

    static bool match(const QString &pattern, const QString &text);
    static bool hasWildcards(const QString &text);

private:
    QStringList m_masks;
    QStringList m_folded;
};
