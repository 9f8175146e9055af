#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// How the disc-writer window shows the image's sizes and dates, with the locale's
// separators and designators. Sizes are 64-bit.
namespace ImageFormats {

// A file's size in thousands of bytes: "1,234.57 KB".
QString fileSize(qint64 bytes, const QLocale &locale = QLocale());
// A file's date: "MM/DD/YYYY hh:mm:ss AM" on the 12-hour clock.
QString fileDate(const QDateTime &date, const QLocale &locale = QLocale());
// The image's size in millions of bytes, without grouping: "2.50 MB  ".
QString imageSize(qint64 bytes, const QLocale &locale = QLocale());

} // namespace ImageFormats
