/*
 * Prints strings quoted and lists in braces; GoogleTest finds these overloads through their
 * argument types, so they must share Qt's namespace.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable GoogleTest messages for Qt's text types.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *out << ", ";
        // The quotes keep {"a, b"} apart from {"a", "b"}.
        PrintTo(list.at(i), out);
    }
    *out << '}';
}
QT_END_NAMESPACE
