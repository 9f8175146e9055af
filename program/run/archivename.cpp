#include "program/run/archivename.h"

#include "platform/profile/sharedfolderfile.h"
#include "platform/zip/zipformat.h"
#include "platform/zip/zipsplitsink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

namespace ArchiveName {

namespace {
constexpr int ExtensionLength = 4;
// A set's end record counts its disks in 16 bits, the last of them the archive itself.
constexpr int HighestPiece = 0xfffe;

// The text as a wildcard pattern matches it (see SharedFolderFile::Folder::names()): a
// plain name holds no wildcard character, but may hold the escaping backslash.
QString literal(QString text)
{
    return text.replace(u'\\', QStringLiteral("\\\\"));
}

// A hidden name beside the archive: its base name, the mark, its extension.
QString besideHidden(const QString &fileName, const QString &mark)
{
    const QFileInfo info(fileName);
    return info.dir().filePath(QStringLiteral(".") + baseName(info.fileName()) + mark + extension(info.fileName()));
}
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

QString newRunMark()
{
    static constexpr char Figures[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString mark;
    for (int i = 0; i < MarkLength; ++i)
        mark += QLatin1Char(Figures[QRandomGenerator::system()->bounded(int(sizeof(Figures) - 1))]);
    return mark;
}

QString pendingName(const QString &fileName, const QString &mark)
{
    return besideHidden(fileName, u'.' + mark);
}

QString previousName(const QString &fileName, const QString &mark)
{
    return besideHidden(fileName, u'.' + mark + QStringLiteral(".old"));
}

QString earlierPreviousName(const QString &fileName)
{
    return besideHidden(fileName, QStringLiteral(".previous"));
}

QStringList previousNamesFound(const SharedFolderFile::Folder &folder, const QString &fileName)
{
    return folder.names(literal(u'.' + baseName(fileName) + u'.') + QString(MarkLength, u'?') +
                        literal(QStringLiteral(".old") + extension(fileName)));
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

QString differingOnlyInCase(const QString &fileName, const QStringList &names)
{
    const QString folded = fileName.toCaseFolded();
    for (const QString &name : names) {
        if (name == fileName || copyNumber(fileName, name) >= 0)
            continue;
        const QString nameFolded = name.toCaseFolded();
        if (nameFolded == folded || copyNumber(folded, nameFolded) >= 0)
            return name;
    }
    return {};
}

namespace {

// The files in `folder` beside the archive named `fileName` that exist under the names
// `name` gives its pieces, by number, each by its name: the names are those of piece 2
// without its last two digits, then digits.
QMap<int, QString> piecesNamed(const SharedFolderFile::Folder &folder, const QString &fileName,
                               QString (*name)(const QString &, int))
{
    const QString front = name(fileName, 2).chopped(2);
    QMap<int, QString> pieces;
    for (const QString &entry : folder.names(literal(front) + u'*')) {
        const QStringView digits = QStringView(entry).mid(front.size());
        bool number = !digits.isEmpty() && digits.size() <= 5;
        for (const QChar c : digits)
            number = number && c >= u'0' && c <= u'9';
        const int n = number ? digits.toInt() : 0;
        // Exactly as the writer names the piece (not "z001" nor "Z01").
        if (n >= 1 && n <= HighestPiece && name(fileName, n) == entry)
            pieces.insert(n, entry);
    }
    return pieces;
}

} // namespace

QMap<int, QString> existingPieces(const SharedFolderFile::Folder &folder, const QString &fileName)
{
    return piecesNamed(folder, fileName, ZipSplitSink::splitPieceName);
}

QMap<int, QString> existingParts(const SharedFolderFile::Folder &folder, const QString &fileName)
{
    return piecesNamed(folder, fileName, ZipSplitSink::fixedPartName);
}

int pieceCount(const QString &archivePath)
{
    // A named pipe at the name is never waited on.
    QFile file;
    return SharedFolderFile::openForReading(file, archivePath) ? pieceCount(file) : 0;
}

namespace {

// Opens the archive named `fileName` in `folder` for reading: the regular file there, read
// in the folder; a link there only as the read door takes it at its path (the user's own
// link in a folder only the user and root can write, never another's where others can).
bool openArchive(QFile &file, const SharedFolderFile::Folder &folder, const QString &fileName)
{
    return folder.openForReading(file, fileName) ||
           (errno == ELOOP && SharedFolderFile::openForReading(file, QDir(folder.path()).filePath(fileName)));
}

} // namespace

int pieceCount(const SharedFolderFile::Folder &folder, const QString &fileName)
{
    QFile file;
    return openArchive(file, folder, fileName) ? pieceCount(file) : 0;
}

int pieceCount(QIODevice &archive)
{
    ZipFormat::EndRecords end;
    if (!ZipFormat::readEndRecords(archive, end))
        return 0;
    return int(qMin<quint32>(end.disk, HighestPiece));
}

namespace {

// The number of parts of the set spanned on a disk that is never exchanged whose first
// part is named `first` in `folder` (it opens with the spanning mark): its last part,
// named after it, holds the end records, which count it. 0 when `first` is no such part.
int spannedPartCount(const SharedFolderFile::Folder &folder, const QString &first)
{
    QFile file;
    char mark[4];
    if (!openArchive(file, folder, first) || file.read(mark, 4) != 4 ||
        qFromLittleEndian<quint32>(mark) != ZipFormat::SpanningSignature)
        return 0;
    const QMap<int, QString> parts = existingParts(folder, first);
    if (parts.isEmpty())
        return 0;
    const int last = parts.lastKey();
    return pieceCount(folder, parts.last()) + 1 == last ? last : 0;
}

} // namespace

QString pieceNameIn(const QString &to, const QString &from, const QString &piece, int number)
{
    return piece == ZipSplitSink::fixedPartName(from, number) ? ZipSplitSink::fixedPartName(to, number)
                                                              : ZipSplitSink::splitPieceName(to, number);
}

QMap<int, QString> setPieces(const SharedFolderFile::Folder &folder, const QString &fileName)
{
    int count = pieceCount(folder, fileName);
    int first = 1;
    // The first part of a set spanned on a fixed disk: parts 2, 3, … are named as its writer
    // names them, a split set's pieces only when the archive's extension is "zip".
    auto name = ZipSplitSink::splitPieceName;
    if (count == 0) {
        count = spannedPartCount(folder, fileName);
        first = 2;
        name = ZipSplitSink::fixedPartName;
    }
    QMap<int, QString> pieces;
    for (int n = first; n <= count; ++n) {
        const QString piece = name(fileName, n);
        if (folder.identity(piece).exists)
            pieces.insert(n, piece);
    }
    return pieces;
}

bool removeSet(const SharedFolderFile::Folder &folder, const QString &fileName)
{
    QStringList names{fileName};
    names << existingPieces(folder, fileName).values()
          << folder.names(SharedFolderFile::workingNamePattern(fileName));
    bool removed = true;
    for (const QString &name : std::as_const(names)) {
        // A name nothing has is passed over; one the folder could not be looked in for is not.
        if (folder.identity(name).exists ? !folder.removeFile(name) : errno != ENOENT && errno != ENOTDIR)
            removed = false;
    }
    return removed;
}

bool removeSet(const QString &archivePath)
{
    const QFileInfo archive(QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath()));
    return removeSet(SharedFolderFile::Folder(archive.path()), archive.fileName());
}

} // namespace ArchiveName
