/*
 * Prints QString and QStringList values as quoted text in googletest's failure messages, through
 * PrintTo overloads that googletest finds by argument type.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList &texts, std::ostream *os)
{
    *os << '{';
    for (qsizetype i = 0; i < texts.size(); ++i) {
        *os << (i ? ", " : " ");
        PrintTo(texts[i], os);
    }
    *os << " }";
}
