#include "program/run/archivename.h"

#include "platform/zip/zipsplitsink.h"

#include <QFile>
#include <QFileInfo>

namespace ArchiveName {

namespace {
constexpr int ExtensionLength = 4;
constexpr int HighestCopy = 32767;
constexpr int HighestPiece = 99;
} // namespace

bool isPlain(const QString &fileName)
{
    if (fileName.size() <= ExtensionLength || fileName.at(fileName.size() - ExtensionLength) != u'.')
        return false;
    if (fileName == u"." || fileName == u"..")
        return false;
    for (const QChar c : fileName)
        if (c == u'/' || c == u'*' || c == u'?' || c == u'[' || c == u']' || c == QChar(0))
            return false;
    return true;
}

bool isTooLong(const QString &fileName)
{
    return QFile::encodeName(fileName).size() > LongestName;
}

QString baseName(const QString &fileName)
{
    return fileName.left(qMax(0, fileName.size() - ExtensionLength));
}

QString extension(const QString &fileName)
{
    return fileName.right(qMin<qsizetype>(ExtensionLength, fileName.size()));
}

QString copyName(const QString &fileName, int number)
{
    return baseName(fileName) + QString::number(number) + extension(fileName);
}

int copyNumber(const QString &fileName, const QString &candidate)
{
    const QString base = baseName(fileName);
    const QString ext = extension(fileName);
    if (candidate.size() <= base.size() + ext.size() || !candidate.startsWith(base) || !candidate.endsWith(ext))
        return -1;
    const QStringView digits = QStringView(candidate).mid(base.size(), candidate.size() - base.size() - ext.size());
    int number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c.unicode() - u'0');
        if (number > HighestCopy)
            return -1;
    }
    return number;
}

QStringList existingPieces(const QString &archivePath)
{
    QStringList pieces;
    for (int number = 1; number <= HighestPiece; ++number) {
        const QString piece = ZipSplitSink::splitPieceName(archivePath, number);
        if (QFileInfo(piece).isFile())
            pieces << piece;
    }
    return pieces;
}

} // namespace ArchiveName
