#pragma once

#include <QString>

// The text routines for the names on a command line.
class clsStringFunctions
{
public:
    // The text without its double quotes.
    QString StripQuotes(const QString &iString) const;

    // The full form of a file or folder path: absolute (a relative one is taken from the
    // current folder) and without "." levels or doubled separators. Every level must
    // exist; when one is missing the result is empty (the caller says so). An empty name
    // stays empty.
    QString LongFilename(const QString &sShortName) const;
};
