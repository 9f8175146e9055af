// Every open, create, truncate, rename, remove, change of mode, read of extended
// attributes, settings file and socket by name of a file in the sources the program is
// built from, the disc libraries' calls that open a file by its path among them, goes through
// the one door for files where others can write (SharedFolderFile), or is one of the
// places listed here with why it may go around it. So does every folder made through the
// door and let go at once: what is done in it afterwards reaches it by its path again,
// where a folder made and held (SharedFolderFile::Folder) is reached by its descriptor.
// A new one fails the check until it goes through the door or is listed with its reason.
// Likewise every judgement of whose a file or folder is and who may write it (its owner,
// group, write and sticky bits, its access control list, the user's own number, the account
// databases): one door says what is the user's own (RegularFile::othersCanWrite(), which
// takes the user's private group as the user's and reads the access ACL, and
// SharedFolderFile's walks built on it); anything else that looks is listed here with why
// it judges no trust.
#include "tests/testmain/testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The kinds of file operation, each as the calls that make one.
struct FileDoorKind
{
    const char *kind;
    const char *pattern;
};

const FileDoorKind FileDoorKinds[] = {
    // An opening by name, or a connection to a socket by its path.
    {"open", R"((?<![\w.>])::open(?:at2?|64)?\s*\(|(?<![\w.>:])open(?:at2?|64)?\s*\((?=[^;]*\bO_[A-Z])|(?<![\w.>])(?:std::)?f(?:re)?open\s*\(|(?:\.|->)open\(\s*(?:QIODevice(?:Base)?::|QFile(?:Device)?::|fd\b|mode\b)|\bzip_source_file(?:_create)?\s*\(|\bzip_open\s*\(|\bstd::(?:i|o)?fstream\b|\bburn_file_source_new\s*\(|\biso_tree_add_(?:new_)?node\s*\(|\biso_tree_add_new_cut_out_node\s*\(|\biso_tree_add_dir_rec\s*\(|\biso_data_source_new_from_file\s*\(|\b(?:isoburn_drive_aquire|burn_drive_scan_and_grab)\s*\(|\bQImageReader\b\s*(?:\w+\s*)?[({]\s*(?![&)}])|(?<![\w.>])::connect\s*\(|\bconnectToServer\s*\(|\bmimeTypeForFile\s*\((?![^;]*\bMatchExtension\b))"},
    // A file or folder made (a socket bound to a path makes one too).
    {"create", R"((?:\.|->)link\s*\(\s*\w|\bQFile::link\s*\(|\bQ(?:SaveFile|LockFile|Temporary(?:File|Dir))\s+\w|\bnew\s+Q(?:SaveFile|LockFile|Temporary(?:File|Dir))\b|\bmake_(?:unique|shared)<Q(?:SaveFile|LockFile|Temporary(?:File|Dir))>|\bQTemporaryFile::createNativeFile\s*\(|\bQImageWriter\b\s*(?:\w+\s*)?[({]\s*(?![&)}])|\bsetOutputFileName\s*\(|\bQFile::copy\s*\(|(?:\.|->)copy\s*\(\s*[A-Za-z_"]|(?:\.|->)save\s*\(\s*\w+\s*,\s*"|(?<![\w.>])::(?:sym)?link(?:at)?\s*\(|(?:(?<![\w>])::|\.|->|(?<![\w.>:]))mk(?:dir|dirat|path|fifo|fifoat|nod|nodat)\s*\(|(?<![\w.>:])(?:::)?(?:mk(?:o?stemps?|dtemp|temp)|creat|tm?pnam)\s*\(|(?<![\w.>:])(?:::)?bind\s*\(|\b(?:filesystem|fs)::(?:create_(?:directory|directories|symlink|directory_symlink|hard_link)|copy(?:_file|_symlink)?)\s*\()"},
    {"truncate", R"(\bftruncate\s*\(|(?<![\w.>])::truncate(?:64)?\s*\(|(?<![\w.>:])truncate(?:64)?\s*\((?:[^,;()]|\([^()]*\))*,|\bQFile::resize\s*\(|\b(?:filesystem|fs)::resize_file\s*\(|QIODevice(?:Base)?::Truncate|\bO_TRUNC\b)"},
    {"rename", R"(\bQFile::rename\s*\(|(?<![\w.>])(?:std::|::)rename(?:at2?)?\s*\(|(?<![\w.>:])rename\s*\((?!\s*const\b)(?:[^,;()]|\([^()]*\))*,(?:[^,;()]|\([^()]*\))*\)|\b(?:filesystem|fs)::rename\s*\(|(?:\.|->)rename\()"},
    {"remove", R"(\bQFile::remove\s*\(|(?:\.|->)remove\s*\(\s*\)|(?:\bQDir\s*\((?:[^()]|\([^()]*\))*\)|\bQDir::(?:current|home|root|temp)\s*\(\s*\)|(?:\.|->)(?:dir|absoluteDir)\s*\(\s*\))\s*\.remove\s*\(|(?:\bQFile::|\.|->)moveToTrash\s*\(|\bremoveRecursively\s*\(|\brm(?:dir|path)\s*\(|(?<![\w.])(?:::)?unlink(?:at)?\s*\(|(?<![\w.])(?:std::|::)remove\s*\(|\b(?:filesystem|fs)::remove(?:_all)?\s*\()"},
    // A change of a file's mode, owner, times or extended attributes by its name (which
    // follows a link put there), not through a descriptor of what was opened.
    {"chmod", R"(\bQFile::setPermissions\s*\(|(?:\.|->)setPermissions\s*\(|(?<![\w.>])(?:::)?l?ch(?:mod|own)\s*\(|\bf(?:chmod|chown)at\s*\(|(?<![\w.>])(?:::)?l?(?:set|remove)xattr\s*\(|(?<![\w.>:])(?:::)?(?:utimes?|lutimes|utimensat|futimesat)\s*\(|\b(?:filesystem|fs)::(?:permissions|last_write_time)\s*\()"},
    // A read of a file's extended attributes by its name (which follows a link put there).
    {"attributes", R"((?<![\w.>])(?:::)?l?(?:get|list)xattr\s*\()"},
    // Settings Qt reads and writes in a file by its name (its own saving and locking).
    {"settings", R"(\bQSettings\s*[({]|\bQSettings\s+\w+\s*(?:;|[({]\s*[^)\s])|\bnew\s+QSettings\s*;|<QSettings>\s*[({])"},
    // A folder made through the door and let go at once, not held while it is worked in.
    {"made", R"(\bSharedFolderFile::makeFolder\s*\()"},
};

// Calls that make an operation only on an object of a file's type, known by the name it is
// declared under in the same source or its header: a folder's remove(name), a file's resize(), an image's
// load() and save() by name, and a file opened in a mode the line does not spell out.
struct FileDoorObjectCall
{
    const char *kind;
    const char *types;
    const char *call;
};

const FileDoorObjectCall FileDoorObjectCalls[] = {
    {"remove", "QDir", R"(remove\s*\(\s*[^)\s])"},
    {"truncate", "QFile|QSaveFile|QTemporaryFile|QFileDevice", R"(resize\s*\()"},
    {"open", "QFile|QFileDevice", R"(open\s*\(\s*(?!QIODevice(?:Base)?::|QFile(?:Device)?::|fd\b|mode\b|\)))"},
    {"open", "QImage|QPixmap|QPicture", R"(load\s*\(\s*[^)\s])"},
    {"create", "QImage|QPixmap|QPicture", R"(save\s*\(\s*[^&)\s][^,)]*\))"},
};

// The folders of the program's sources: every one the program is built from. The bar
// designer in designs/ only runs at build time, writing into the build folder.
const QStringList FileDoorSources = {QStringLiteral("program"), QStringLiteral("platform"), QStringLiteral("shortcutbar"),
                                     QStringLiteral("listbox"), QStringLiteral("tooltip")};

// The door itself: files where others can write, and the plain opening of a file the
// user chose or the program found, which the self-extractor shares.
const QStringList FileDoor = {QStringLiteral("platform/profile/sharedfolderfile.cpp"),
                              QStringLiteral("platform/profile/regularfile.cpp")};

// The places that go around the door: how many operations of the kind the file holds, and why.
struct FileDoorException
{
    const char *file;
    const char *kind;
    int count;
    const char *why;
};

const FileDoorException FileDoorExceptions[] = {
    {"program/disc/rundiscstep.cpp", "create", 1, "an empty piece for the disc writer: a QTemporaryFile, made new under an unforeseeable name"},
    {"program/run/destinationpaths.cpp", "create", 1, "the temporary file name a clip takes: a QTemporaryFile, made new under an unforeseeable name"},
    {"program/run/modfolderfunctions.cpp", "remove", 2, "the folder emptier: relative to folders opened by descriptor, never following a link"},
    {"program/run/modfolderfunctions.cpp", "chmod", 1, "the folder emptier opens up a folder to empty it: relative to its folder opened by descriptor, never following a link (AT_SYMLINK_NOFOLLOW)"},
    {"program/run/backup.cpp", "made", 1, "the destination's levels above the archive's folder, one at a time, where nothing is done (the archive's own folder is made and held: DestinationFolder), and the levels of a set spanned over disks exchanged at its path"},
    {"program/store/makedirectory.cpp", "made", 1, "the folder picker's new folder: nothing is done in it, the user picks it"},
    {"program/run/pendingarchive.cpp", "chmod", 1, "an update's starting copy takes the original's mode through the copy's own descriptor, made new in the folder opened"},
    {"program/ui/storeddesign.cpp", "open", 1, "reads the program's own resource"},
    {"program/ui/stringtable.cpp", "open", 1, "reads the program's own resource"},
    {"program/ui/cdlg.cpp", "create", 1, "the file the user chose in the print dialog to print to, written by Qt's printer"},
    {"program/viewers/frmlist.cpp", "remove", 1, "removes a copy in the viewer's private temporary folder (a QTemporaryDir of mode 700)"},
    {"program/viewers/frmlistentries.cpp", "create", 1, "the viewer's private temporary folder (a QTemporaryDir of mode 700)"},
    {"program/viewers/frmlistentries.cpp", "remove", 1, "the viewer's private temporary folder (a QTemporaryDir of mode 700)"},
    {"program/viewers/frmlistentries.cpp", "open", 1, "looks at the start of a copy in the viewer's private temporary folder (a QTemporaryDir of mode 700) for its type"},
    {"program/viewers/frmlistentries.cpp", "chmod", 1, "the viewer's private temporary folder (a QTemporaryDir of mode 700)"},
    {"program/wizard/frmtipofday.cpp", "open", 1, "reads the program's own resource"},
    {"platform/disc/discimagecache.h", "create", 1, "a QTemporaryFile, made new under an unforeseeable name"},
    {"platform/disc/discburndrive.cpp", "open", 1, "grabs the writer by its device node, or a pseudo-drive by the file the user named as one"},
    {"platform/disc/discengine.cpp", "open", 1, "adds a source to the image by its path, where the library only looks at it: its data are read through DiscFileStream (without waiting, never through a link put at its name since, and only while it is the file added)"},
    {"platform/disc/discsessionreader.cpp", "open", 1, "reads a file of a disc session"},
    {"platform/disc/discsessionreader.cpp", "open", 1, "reads the medium's last session from the writer's device node, or a pseudo-drive's file"},
    {"platform/system/driveinfo.cpp", "open", 1, "reads the system's own files: a device's flag in /sys, udev's record of it in /run/udev/data"},
    {"platform/system/fileattributes.cpp", "open", 1, "opens a source the user chose, without waiting (O_NONBLOCK), never through a link at the name (O_NOFOLLOW) and creating nothing, to change its mode and archive mark through that descriptor"},
    {"platform/system/fileattributes.cpp", "attributes", 1, "reads the archive mark of a source the user chose with lgetxattr: it opens nothing (no waiting on a pipe) and never follows a link at the name"},
    {"platform/system/filelock.cpp", "create", 2, "the run journal's lock, beside a configuration (whose folder is trusted as a whole): made new and linked into place, opened without following a link or waiting, a regular file only"},
    {"platform/system/filelock.cpp", "remove", 1, "the run journal's lock, beside a configuration (whose folder is trusted as a whole): made new and linked into place, opened without following a link or waiting, a regular file only"},
    {"platform/system/filelock.cpp", "open", 4, "the run journal's lock, beside a configuration (whose folder is trusted as a whole): made new and linked into place, opened without following a link or waiting, a regular file only"},
    {"platform/system/filelock.cpp", "truncate", 1, "the run journal's lock, beside a configuration (whose folder is trusted as a whole): made new and linked into place, opened without following a link or waiting, a regular file only"},
    {"platform/system/locallistener.cpp", "create", 2, "the instance channel's socket, bound in a new private folder (a QTemporaryDir of mode 700) in the user's own runtime folder"},
    {"platform/system/locallistener.cpp", "remove", 1, "the instance channel's socket in the user's own runtime folder"},
    {"platform/system/locallistener.cpp", "rename", 1, "the instance channel's socket in the user's own runtime folder"},
    {"platform/system/locallistener.cpp", "chmod", 1, "the instance channel's socket, made in a new private folder (a socket's mode cannot be set through its descriptor)"},
    {"platform/system/instancechannel.cpp", "open", 2, "connects to the instance channel's socket in the user's own runtime folder (no access for others); messages go only to a peer of the same user"},
    {"platform/system/registry.cpp", "settings", 1, "the program's own settings in the user's own configuration folder, read and saved by Qt"},
    {"platform/zip/zipcreateoperation.cpp", "open", 1, "reads the program's own self-extractor module"},
    {"platform/zip/zipextractpath.cpp", "open", 3, "restore: relative to a folder opened by descriptor, created O_CREAT|O_EXCL|O_NOFOLLOW"},
    {"platform/zip/zipextractpath.cpp", "remove", 1, "restore: relative to a folder opened by descriptor, created O_CREAT|O_EXCL|O_NOFOLLOW"},
    {"platform/zip/zipfolderlisting.cpp", "open", 1, "opens the ticked source folder itself, as the user named it (the folders below it are opened through the door, never through a link)"},
    {"platform/zip/zipfolderwalk.cpp", "open", 1, "restore: the folder above a folder it made, reached from it by descriptor (\"..\", O_PATH), to remove it once empty"},
    {"platform/zip/zipfolderwalk.cpp", "create", 1, "restore: folders opened one by one by descriptor, O_NOFOLLOW"},
    {"platform/zip/zipfolderwalk.cpp", "remove", 2, "restore: an empty folder it made goes in the folder above it, reached by descriptor, O_NOFOLLOW"},
    {"platform/zip/zipformat.cpp", "open", 1, "wraps a descriptor opened through the door (RegularFile)"},
    {"platform/zip/zipoutput.cpp", "create", 1, "the sink's copy in the temporary folder: a QTemporaryFile, made new under an unforeseeable name"},
    {"platform/zip/zipsourceread.cpp", "open", 1, "reads a source: O_NOFOLLOW|O_NONBLOCK, checked against the file found"},
    {"platform/zip/zipsplitset.cpp", "open", 2, "opens the device that joins the pieces (each piece is opened through the door)"},
    {"platform/zip/zipsplitset.cpp", "create", 1, "a copy of a piece: a QTemporaryFile, made new under an unforeseeable name"},
    {"platform/zip/zipunzipoperation.cpp", "open", 2, "restore: relative to a folder opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/zipunzipoperation.cpp", "create", 1, "restore: relative to a folder opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/zipunzipoperation.cpp", "remove", 4, "restore: relative to a folder opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/zipunzipoperation.cpp", "rename", 2, "restore: relative to a folder opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/sfx/main.cpp", "open", 1, "the self-extractor reads its password file"},
    {"platform/zip/sfx/sfxextraction.cpp", "open", 1, "the self-extractor's output: relative to folders opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/sfx/sfxextraction.cpp", "create", 4, "the self-extractor's output: relative to folders opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/sfx/sfxextraction.cpp", "rename", 2, "the self-extractor's output: relative to folders opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"platform/zip/sfx/sfxextraction.cpp", "remove", 3, "the self-extractor's output: relative to folders opened by descriptor, O_CREAT|O_EXCL|O_NOFOLLOW, committed by renameat"},
    {"shortcutbar/control/ctxbrenlow_input.cpp", "remove", 1, "takes a tooltip off the bar: no file"},
};

// Whether the strings of a source's code are emptied, or kept as they are written.
enum class FileDoorStrings { Emptied, Kept };

// The lines of a source's code: its comments taken out, its strings and characters emptied
// (or kept).
QStringList fileDoorCode(const QString &source, FileDoorStrings strings = FileDoorStrings::Emptied)
{
    // Read from the left, so that quotes in a comment and slashes in a string are what they are.
    static const QRegularExpression token(QStringLiteral(R"---(R"([^(\s]*)\([\s\S]*?\)\1"|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)+'|//[^\n]*|/\*[\s\S]*?\*/)---"));
    QString code;
    qsizetype done = 0;
    for (auto match = token.globalMatch(source); match.hasNext();) {
        const auto found = match.next();
        code += source.mid(done, found.capturedStart() - done);
        const QString text = found.captured();
        if (text.startsWith(u'/'))
            code += QString(text.count(u'\n'), u'\n');
        else if (strings == FileDoorStrings::Kept)
            code += text;
        else if (text.startsWith(u'\''))
            code += QStringLiteral("''");
        else
            code += QStringLiteral("\"\"") + QString(text.count(u'\n'), u'\n');
        done = found.capturedEnd();
    }
    return (code + source.mid(done)).split(u'\n');
}

// The names a source declares objects of one of `types` under ("QDir" or "QFile|QSaveFile"):
// variables, members and parameters, by value, reference, pointer or smart pointer.
QStringList fileDoorObjectNames(const QStringList &code, const QString &types)
{
    const QRegularExpression declared(QStringLiteral(R"(\b(?:%1)\b\s*>?\s*[&*]?\s*(?:const\s+)?(\w+)\s*[({=;,)\[])"
                                                     R"(|\bauto\s*[&*]?\s*(\w+)\s*=\s*(?:new\s+|std::make_(?:unique|shared)<)?(?:%1)\b)")
                                          .arg(types));
    QStringList names;
    for (const QString &line : code) {
        for (auto match = declared.globalMatch(line); match.hasNext();) {
            const auto found = match.next();
            const QString name = found.captured(1).isEmpty() ? found.captured(2) : found.captured(1);
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

// The operations a source makes: for each line, the kind of each call in it. Objects may be
// declared in the source or in `declarations` (its header, for members).
QList<QStringList> fileDoorKindsIn(const QString &source, const QString &declarations = {})
{
    static const QList<QPair<QString, QRegularExpression>> calls = [] {
        QList<QPair<QString, QRegularExpression>> compiled;
        for (const FileDoorKind &kind : FileDoorKinds)
            compiled.append({QString::fromLatin1(kind.kind), QRegularExpression(QString::fromLatin1(kind.pattern))});
        return compiled;
    }();
    const QStringList code = fileDoorCode(source);
    const QStringList declared = code + fileDoorCode(declarations);
    QList<QPair<QString, QRegularExpression>> objectCalls;
    for (const FileDoorObjectCall &call : FileDoorObjectCalls) {
        const QStringList names = fileDoorObjectNames(declared, QString::fromLatin1(call.types));
        if (!names.isEmpty())
            objectCalls.append({QString::fromLatin1(call.kind),
                                QRegularExpression(QStringLiteral(R"(\b(?:%1)\s*(?:\.|->)\s*%2)")
                                                       .arg(names.join(u'|'), QString::fromLatin1(call.call)))});
    }
    QList<QStringList> kinds;
    for (const QString &line : code) {
        QStringList made;
        for (const auto &[kind, pattern] : calls + objectCalls) {
            for (auto match = pattern.globalMatch(line); match.hasNext(); match.next())
                made << kind;
        }
        kinds << made;
    }
    return kinds;
}

// Every operation found, by file (relative to the source folder) and kind: its lines.
QMap<QPair<QString, QString>, QStringList> fileDoorScan()
{
    QMap<QPair<QString, QString>, QStringList> found;
    const QString root = TestEnvironment::sourceDir();
    for (const QString &top : FileDoorSources) {
        QDirIterator files(root + u'/' + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(root.size() + 1);
            if (FileDoor.contains(relative))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = QString::fromUtf8(file.readAll());
            // A member's type is declared in the header of the same name.
            QString declarations;
            if (path.endsWith(QStringLiteral(".cpp"))) {
                QFile header(path.chopped(4) + QStringLiteral(".h"));
                if (header.open(QIODevice::ReadOnly))
                    declarations = QString::fromUtf8(header.readAll());
            }
            const QStringList lines = source.split(u'\n');
            const QList<QStringList> kinds = fileDoorKindsIn(source, declarations);
            for (qsizetype number = 0; number < lines.size(); ++number) {
                for (const QString &kind : kinds.at(number))
                    found[{relative, kind}] << QString::number(number + 1) + QStringLiteral(": ") + lines.at(number).trimmed();
            }
        }
    }
    return found;
}

TEST(FileDoorTest, EveryFileOperationGoesThroughTheDoorOrIsListedWithItsReason)
{
    QMap<QPair<QString, QString>, int> allowed;
    for (const FileDoorException &place : FileDoorExceptions) {
        EXPECT_FALSE(QString::fromLatin1(place.why).isEmpty()) << place.file;
        allowed[{QString::fromLatin1(place.file), QString::fromLatin1(place.kind)}] += place.count;
    }
    const auto found = fileDoorScan();
    ASSERT_FALSE(found.isEmpty()) << "no source was read from " << TestEnvironment::sourceDir().toStdString();
    for (auto place = found.cbegin(); place != found.cend(); ++place) {
        EXPECT_LE(place.value().size(), allowed.value(place.key()))
            << place.key().first.toStdString() << ": " << place.key().second.toStdString()
            << " goes around the door for files where others can write (SharedFolderFile):\n"
            << place.value().join(u'\n').toStdString();
    }
    // A place listed for more than it holds would let a new one through unseen.
    for (auto place = allowed.cbegin(); place != allowed.cend(); ++place) {
        EXPECT_EQ(found.value(place.key()).size(), place.value())
            << place.key().first.toStdString() << ": " << place.key().second.toStdString()
            << " is listed for more operations than it makes: lower its count";
    }
}

// The check sees each kind of operation however it is called, and no mere mention. A case
// may be a few lines, as when an object's type is told by its declaration.
TEST(FileDoorTest, TheScanSeesEachKindOfOperation)
{
    const struct
    {
        const char *line;
        QStringList kinds;
        const char *header = "";
    } cases[] = {
        {"    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))", {"open", "truncate"}},
        {"    const int fd = ::open(name.constData(), O_RDONLY);", {"open"}},
        {"    int fd = ::openat(dir, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);", {"open", "truncate"}},
        {"    FILE *in = std::fopen(path, \"re\");", {"open"}},
        {"    zip_source_t *source = zip_source_file_create(path, 0, -1, &error);", {"open"}},
        {"    zip_t *archive = zip_open(path, ZIP_RDONLY, &code);", {"open"}},
        {"    std::ifstream in(path);", {"open"}},
        {"    m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);", {}},
        {"    burn::burn_source *data = burn_file_source_new(path, nullptr);", {"open"}},
        {"    burn::burn_source *data = burn_fd_source_new(fd, -1, size);", {}},
        {"    iso_tree_add_node(image, parent, path, &node);", {"open"}},
        {"    iso_tree_add_new_node(image, parent, name, path, &node);", {"open"}},
        {"    iso_tree_add_new_dir(parent, name, &folder);", {}},
        {"    iso_tree_add_dir_rec(image, parent, path);", {"open"}},
        {"    iso_data_source_new_from_file(path, &source);", {"open"}},
        {"    isoburn_drive_aquire(&infos, address, 1);", {"open"}},
        {"    const int fd = RegularFile::openForReading(path);", {}},
        {"    QSaveFile file(path);", {"create"}},
        {"    auto temp = std::make_unique<QTemporaryFile>(pattern);", {"create"}},
        {"    QFile::copy(from, to);", {"create"}},
        {"    if (QFile original(source); !original.copy(clone))", {"create"}},
        {"    if (file.remove())", {"remove"}},
        {"    file->rename(to);", {"rename"}},
        {"    return &(*copy = source->copy());", {}},
        {"        MainWindowPictures::applicationPicture(48).save(path, \"PNG\");", {"create"}},
        {"    return clone.save(target);", {}},
        {"    QDir().mkpath(folder);", {"create"}},
        {"    ::symlinkat(target, dir, name);", {"create"}},
        {"    ::ftruncate(fd, 0);", {"truncate"}},
        {"    std::rename(a, b);", {"rename"}},
        {"    QFile::rename(a, b);", {"rename"}},
        {"    ::renameat(dir, a, dir, b);", {"rename"}},
        {"    ::renameat2(dir, a, dir, b, RENAME_NOREPLACE);", {"rename"}},
        {"    QFile::remove(path);", {"remove"}},
        {"    if (file.remove())", {"remove"}},
        {"    QDir(path).removeRecursively();", {"remove"}},
        {"    ::unlinkat(dir, name, 0);", {"remove"}},
        {"    ::unlink(name);", {"remove"}},
        {"    // QFile::remove(path) in a comment", {}},
        {"    /* QFile::remove(path); */ ::unlink(name);", {"remove"}},
        {"    /* The old form was\n       QFile::remove(path);\n     */", {}},
        {"    const QUrl url(QStringLiteral(\"file://\") + path); QFile::remove(path);", {"remove"}},
        {"    const qsizetype at = line.indexOf(u'\"') + 1; QFile::remove(QStringLiteral(\"x\"));", {"remove"}},
        {"    const auto text = QStringLiteral(R\"(a \"// b)\"); ::unlink(name);", {"remove"}},
        {"    text = QStringLiteral(\"QFile::remove(path)\");", {}},
        {"    SharedFolderFile::remove(path);", {}},
        {"    if (!SharedFolderFile::makeFolder(path, refused, SharedFolderFile::Within::AnyFolder))", {"made"}},
        {"    const SharedFolderFile::Folder folder(path, SharedFolderFile::Within::AnyFolder);", {}},
        {"    SharedFolderFile::rename(a, b, Replacing::OnlyIfFree);", {}},
        {"    RegistryKey::open(root, path);", {}},
        {"    m_list.remove(key);", {}},
        {"    return image.copy();", {}},
        {"    QFile::setPermissions(path, permissions);", {"chmod"}},
        {"    piece->setPermissions(QFile::ReadOwner);", {"chmod"}},
        {"    ::chmod(path.constData(), mode);", {"chmod"}},
        {"    if (chmod(native.constData(), mode) != 0)", {"chmod"}},
        {"    ::lchown(path, uid, gid);", {"chmod"}},
        {"    ::fchmodat(dir, name, mode, 0);", {"chmod"}},
        {"    setxattr(native.constData(), name, value, size, 0);", {"chmod"}},
        {"    removexattr(native.constData(), name);", {"chmod"}},
        {"    ::fchmod(fd, mode);", {}},
        {"    ::fchown(fd, uid, gid);", {}},
        {"    ::fsetxattr(fd, name, value, size, 0);", {}},
        {"    return ::fremovexattr(fd, name) == 0;", {}},
        {"    const ssize_t length = getxattr(native.constData(), name, buffer, size);", {"attributes"}},
        {"    ::lgetxattr(path, name, buffer, size);", {"attributes"}},
        {"    listxattr(path, names, size);", {"attributes"}},
        {"    ::fgetxattr(fd, name, buffer, size);", {}},
        {"    const QFile::Permissions permissions = QFile::permissions(path);", {}},
        {"            ::rmdir(path.constData());", {"remove"}},
        {"    if (rmdir(native) != 0)", {"remove"}},
        {"    QDir().rmdir(name);", {"remove"}},
        {"    folder->rmpath(name);", {"remove"}},
        {"    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);", {"create"}},
        {"    const int fd = mkstemp(name.data());", {"create"}},
        {"    QTemporaryDir folder(path);", {"create"}},
        {"    m_copies = std::make_unique<QTemporaryDir>(pattern);", {"create"}},
        {"    std::unique_ptr<QTemporaryDir> m_copies;", {}},
        {"    if (::bind(descriptor, address, sizeof address) != 0", {"create"}},
        {"    const auto call = std::bind(&Listener::accept, this);", {}},
        {"    QSettings settings;", {"settings"}},
        {"    QSettings settings(path, QSettings::IniFormat);", {"settings"}},
        {"    static QSettings open() { return QSettings(organization, application); }", {"settings"}},
        {"    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);", {"settings"}},
        {"    QSettings settings = open();", {}},
        {"    return settings.status() == QSettings::NoError ? Success : AccessDenied;", {}},
        // Folders made and removed through an object named in the source.
        {"    folder.mkpath(name);", {"create"}},
        {"    dir->mkdir(name);", {"create"}},
        {"    if (mkdir(native, 0700) != 0)", {"create"}},
        {"    QDir(path).remove(name);", {"remove"}},
        {"    QDir(QFileInfo(path).path()).remove(name);", {"remove"}},
        {"    QFileInfo(path).dir().remove(name);", {"remove"}},
        {"    QDir::temp().remove(name);", {"remove"}},
        {"    sets << info.dir().filePath(name);", {}},
        {"    QDir folder(path);\n    folder.remove(name);", {"remove"}},
        {"void clear(const QDir &folder)\n{\n    folder.remove(QStringLiteral(\"x\"));\n}", {"remove"}},
        {"    QDir folder(path);\n    m_names.remove(name);", {}},
        {"    m_folder.remove(name);", {"remove"}, "    QDir m_folder;"},
        {"    m_folder.remove(name);", {}, "    QStringList m_folder;"},
        // Files made on the heap, by the standard library, or by kinds of call seen nowhere else.
        {"    auto *file = new QSaveFile(path);", {"create"}},
        {"    auto *temp = new QTemporaryFile(pattern);", {"create"}},
        {"    m_lock = std::make_unique<QLockFile>(path);", {"create"}},
        {"    QLockFile lock(path);", {"create"}},
        {"    QTemporaryFile::createNativeFile(path);", {"create"}},
        {"    QFile::link(target, path);", {"create"}},
        {"    const int fd = ::creat(path, 0600);", {"create"}},
        {"    ::mkfifo(path, 0600);", {"create"}},
        {"    char *name = tmpnam(nullptr);", {"create"}},
        {"    std::filesystem::create_directories(path);", {"create"}},
        {"    fs::copy_file(from, to);", {"create"}},
        {"    std::filesystem::remove_all(path);", {"remove"}},
        {"    std::filesystem::remove(path);", {"remove"}},
        {"    std::filesystem::rename(a, b);", {"rename"}},
        {"    std::filesystem::permissions(path, perms);", {"chmod"}},
        {"    ::utimensat(AT_FDCWD, path, times, 0);", {"chmod"}},
        {"    utime(path, &times);", {"chmod"}},
        {"    ::futimens(fd, times);", {}},
        {"    std::filesystem::resize_file(path, 0);", {"truncate"}},
        {"    QFile::moveToTrash(path);", {"remove"}},
        {"    file.moveToTrash();", {"remove"}},
        {"    rename(from, to);", {"rename"}},
        {"    return rename(imagePath, newName, false);", {}},
        {"bool rename(const QString &from, const QString &to, Replacing replacing);", {}},
        // Openings in modes and forms spelt otherwise.
        {"    const int fd = ::openat2(dir, name, &how, sizeof how);", {"open"}},
        {"    const int fd = open(path, O_RDONLY | O_CLOEXEC);", {"open"}},
        {"void open();", {}},
        {"    if (!file.open(QFile::ReadOnly))", {"open"}},
        {"    if (!file.open(QIODeviceBase::ReadOnly))", {"open"}},
        {"    QFile file(path);\n    file.open(flags);", {"open"}},
        {"    QFile file(path);\n    if (!file.open(\n            QIODevice::ReadOnly))", {"open"}},
        {"    QImageReader reader(path);", {"open"}},
        {"    const QSize size = QImageReader(&bytes).size();", {}},
        {"    QImage picture;\n    picture.load(path);", {"open"}},
        {"    QPixmap picture = render();\n    picture.save(path);", {"create"}},
        {"    socket.connectToServer(path);", {"open"}},
        {"    ::connect(fd, address, length);", {"open"}},
        {"    QObject::connect(&a, &A::done, &b, &B::go);", {}},
        {"    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);", {"open"}},
        {"    const QMimeType type = database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);", {}},
        {"    printer.setOutputFileName(name);", {"create"}},
        // Truncation by name or through a file object.
        {"    ::truncate(path, 0);", {"truncate"}},
        {"    if (truncate(native.constData(), size) != 0)", {"truncate"}},
        {"    void truncate(qsizetype size) { m_entries.resize(size); }", {}},
        {"    QFile::resize(path, 0);", {"truncate"}},
        {"    QFile file(path);\n    file.resize(0);", {"truncate"}},
        {"    value.truncate(size);", {}},
        {"    files.resize(count);", {}},
        {"    return image.copy(0, 0, width, height);", {}},
    };
    for (const auto &c : cases) {
        QStringList kinds;
        for (const QStringList &line : fileDoorKindsIn(QString::fromLatin1(c.line), QString::fromLatin1(c.header)))
            kinds << line;
        EXPECT_EQ(kinds, c.kinds) << c.line;
    }
}

// Where whose a file is, or who may write it, is looked at: an owner or group, a write
// bit of the group or others, the sticky bit, the user's own number, the account
// databases, an access control list through the ACL library.
const char *const TrustRulePattern =
    R"(\bst_[ug]id\b|\bS_IW(?:GRP|OTH)\b|\bS_ISVTX\b|\bWrite(?:Group|Other)\b|\b(?:ownerId|groupId)\s*\()"
    R"(|(?<![\w.>])(?:::)?get(?:e?uid|pw(?:uid|nam|ent)|gr(?:gid|nam|ent))(?:_r)?\s*\()"
    R"(|\bacl_(?:get|to|from|calc|valid)_?\w*\s*\(|\bACL_(?:USER|GROUP|MASK|OTHER)(?:_OBJ)?\b)";

// An access control list read as the extended attribute that holds it, named in a string.
const char *const TrustAttributePattern = R"(\bposix_acl_(?:access|default)\b)";

// The door: the one judgement of what is the user's own, its private group, and the walks
// that judge files and folders by it.
const QStringList TrustDoor = {QStringLiteral("platform/profile/regularfile.cpp"),
                               QStringLiteral("platform/profile/usersgroup.cpp"),
                               QStringLiteral("platform/zip/sfx/sfxusersgroup.cpp"),
                               QStringLiteral("platform/profile/sharedfolderfile.cpp")};

// The places that look without judging trust: how many lines of the file do, and why.
const FileDoorException TrustRuleExceptions[] = {
    {"platform/profile/modetext.cpp", "trust", 1, "shows a mode as ls -l writes it (an archive entry's, a log file's the user may not write)"},
    {"platform/system/instancechannel.cpp", "trust", 1, "a message on the instance channel is taken only from a peer of the same user (its socket credentials), no file"},
    {"platform/system/fileattributes.cpp", "trust", 2, "the read-only mark of a source: its write bits taken away, and lent back for a moment to the user's own file to clear its archive mark"},
    {"platform/zip/zipunzipoperation.cpp", "trust", 1, "the mode a restored file is given: the umask's group and others write bits taken away"},
    {"platform/zip/zipremoveoperation.cpp", "trust", 1, "an archive rewritten in place keeps its owner and group"},
    {"platform/zip/sfx/sfxextraction.cpp", "trust", 2, "the mode an extracted file is given (the umask's group and others write bits taken away), and the folder it just made being its own"},
};

// The lines of the source that look at whose a file is or who may write it.
QStringList trustRuleLines(const QString &source)
{
    static const QRegularExpression judgement(QString::fromLatin1(TrustRulePattern));
    static const QRegularExpression attribute(QString::fromLatin1(TrustAttributePattern));
    const QStringList code = fileDoorCode(source);
    const QStringList withStrings = fileDoorCode(source, FileDoorStrings::Kept);
    const QStringList lines = source.split(u'\n');
    QStringList found;
    for (qsizetype number = 0; number < code.size(); ++number) {
        if (code.at(number).contains(judgement) || withStrings.value(number).contains(attribute))
            found << QString::number(number + 1) + QStringLiteral(": ") + lines.value(number).trimmed();
    }
    return found;
}

TEST(FileDoorTest, EveryJudgementOfWhoseAFileIsGoesThroughTheDoorOrIsListedWithItsReason)
{
    QMap<QString, int> allowed;
    for (const FileDoorException &place : TrustRuleExceptions) {
        EXPECT_FALSE(QString::fromLatin1(place.why).isEmpty()) << place.file;
        allowed[QString::fromLatin1(place.file)] += place.count;
    }
    const QString root = TestEnvironment::sourceDir();
    QMap<QString, QStringList> found;
    for (const QString &top : FileDoorSources) {
        QDirIterator files(root + u'/' + top, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(root.size() + 1);
            QFile file(path);
            if (TrustDoor.contains(relative) || !file.open(QIODevice::ReadOnly))
                continue;
            if (const QStringList lines = trustRuleLines(QString::fromUtf8(file.readAll())); !lines.isEmpty())
                found[relative] = lines;
        }
    }
    ASSERT_FALSE(found.isEmpty()) << "no source was read from " << root.toStdString();
    for (auto place = found.cbegin(); place != found.cend(); ++place) {
        EXPECT_LE(place.value().size(), allowed.value(place.key()))
            << place.key().toStdString()
            << " judges whose a file is, or who may write it, around the door (RegularFile::othersCanWrite(), "
               "SharedFolderFile::untrusted() and its kin):\n"
            << place.value().join(u'\n').toStdString();
    }
    for (auto place = allowed.cbegin(); place != allowed.cend(); ++place) {
        EXPECT_EQ(found.value(place.key()).size(), place.value())
            << place.key().toStdString() << " is listed for more lines than it holds: lower its count";
    }
}

// The check sees each way of looking at an owner, a group or a mode's write bits, and no
// mere mention.
TEST(FileDoorTest, TheScanSeesEachJudgementOfWhoseAFileIs)
{
    const struct
    {
        const char *line;
        bool judges;
    } cases[] = {
        {"    if (st.st_uid != ::geteuid())", true},
        {"    return info->st_gid == group;", true},
        {"    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)", true},
        {"    const bool sticky = (mode & S_ISVTX) != 0;", true},
        {"    if (QFileInfo(path).permissions() & QFile::WriteGroup)", true},
        {"    return QFileInfo(path).ownerId() == uid;", true},
        {"    const uid_t user = getuid();", true},
        {"    ::getpwuid_r(user, &account, buffer, size, &found);", true},
        {"    const struct group *entry = getgrgid(gid);", true},
        {"    while (const struct passwd *other = ::getpwent())", true},
        {"    const ssize_t size = ::fgetxattr(fd, \"system.posix_acl_access\", bytes, sizeof bytes);", true},
        {"    const char *const name = \"system.posix_acl_access\";", true},
        {"    acl_t acl = acl_get_fd(fd);", true},
        {"    if (acl_get_tag_type(entry, &tag) == 0 && tag == ACL_USER)", true},
        {"    if (RegularFile::othersCanWrite(fd))", false},
        {"    // the access ACL, system.posix_acl_access, read through the door", false},
        {"    text = QStringLiteral(\"ACL_USER\");", false},
        {"    const SharedFolderFile::Refusal refused = SharedFolderFile::untrusted(path);", false},
        {"    // st.st_uid != ::geteuid() in a comment", false},
        {"    text = QStringLiteral(\"S_IWGRP\");", false},
        {"    m_widget->getuidName();", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(!trustRuleLines(QString::fromLatin1(c.line)).isEmpty(), c.judges) << c.line;
}

} // namespace
