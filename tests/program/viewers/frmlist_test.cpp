/*
 * Tests the archive viewer by building archives with zip, 7z or Python, opening them in the window
 * and comparing its list, status line and dialogs with what separate tools such as zipinfo, unzip
 * and stat report. The fixture owns the temporary folder, gathers the texts of message boxes in
 * `messages` and passes other dialogs to `onDialog`, so a test sets that handler before it gives a
 * command that opens a dialog. ProgramWindows keeps one viewer, which a test may reuse for several
 * archives or delete to start afresh. Windows are released through posted events, so tests send
 * these before they check that a window is gone.
 */
#include "entryrows.h"
#include "settingskey.h"
#include "platform/controls/plaintip.h"
#include "platform/dialogs/dialogrunner.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "program/store/modregistry.h"
#include "program/store/programwindows.h"
#include "program/ui/animatedrects.h"
#include "program/ui/listrows.h"
#include "program/ui/listview.h"
#include "program/ui/listviewheader.h"
#include "program/viewers/frmfileinfo.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/modzipmanager.h"
#include "program/wizard/frmappoptions.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/shownlabel.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>

#include "platform/zip/zipresult.h"
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QUrl>
#include <QTemporaryDir>
#include <QToolTip>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Column indexes in the collection order.
enum Column { Name, Comment, Size, Packed, Attributes, Crc, LastModified, LastAccessed, Created, Path, Method, Encrypted };

// The exit code starts at -1, a value no expectation below accepts, so a run that gave no proper
// code does not pass for a success.
struct ToolRun
{
    int exitCode = -1;
    QString output;
};

// Runs a tool and waits for its end, ten minutes at most, then returns what it wrote to standard
// output; standard error is left out. An empty folder argument leaves the tool in the test's own
// working directory. QProcess buffers the output during the wait, so a long listing can be read in
// one piece afterwards.
ToolRun runTool(const QString &program, const QStringList &args, const QString &folder = {},
                const QByteArray &input = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, args);
    process.write(input);
    // Closing the channel gives the tool its end of input. Without it, `sort` and `zip -z`, which
    // read standard input, would go on waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(600000);
    // The exit code means nothing after a crash, so -1 stands in for it and a comparison with 0
    // fails.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// Makes the missing folders of the path first, so callers can name a file deep in a tree at once.
// The ASSERT leaves this helper but not the test that called it: the failure is recorded and the
// test runs on.
void writeListedFile(const QString &path, const QByteArray &data, const QDateTime &modified = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // The buffered data must reach the file before the time is set; a write after that would move
    // the modification time to now.
    file.flush();
    if (modified.isValid())
        file.setFileTime(modified, QFileDevice::FileModificationTime);
}

// One entry as `zipinfo -v` reports it.
struct InfoEntry
{
    QString name;
    qint64 size = -1;
    qint64 packed = -1;
    quint32 crc = 0;
    int method = -1;
    bool encrypted = false;
};

// Pairs two listings by position: the n-th "Central directory entry" heading of the long listing
// takes the n-th name of the short one. Both come from the same archive and so share its order,
// and the count check at the end reports a listing that got out of step.
QList<InfoEntry> zipinfoEntries(const QString &archive)
{
    // The names from the short listing, the rest from the long one, entry by entry.
    const QStringList names = runTool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), archive}).output.split(u'\n', Qt::SkipEmptyParts);
    QList<InfoEntry> entries;
    const QStringList lines = runTool(QStringLiteral("zipinfo"), {QStringLiteral("-v"), archive}).output.split(u'\n');
    for (const QString &line : lines) {
        if (line.startsWith(QStringLiteral("Central directory entry #"))) {
            entries.append(InfoEntry{});
            // The entry has just been appended, so size() - 1 is its own place. value() gives an
            // empty name where the short listing is too short, where [] would run past the end.
            entries.last().name = names.value(entries.size() - 1);
            continue;
        }
        // Lines before the first heading describe the archive as a whole and have no entry to go
        // to.
        if (entries.isEmpty())
            continue;
        InfoEntry &entry = entries.last();
        // Cuts at the first colon, so a value that holds colons itself stays whole.
        const QString value = line.section(u':', 1).trimmed();
        // 0 and 8 are the ZIP method numbers for stored and deflated data. Another method gives
        // 99, which then fails the comparison with the list's own number.
        if (line.startsWith(QStringLiteral("  compression method:")))
            entry.method = value.startsWith(QStringLiteral("none")) ? 0 : value == QStringLiteral("deflated") ? 8 : 99;
        else if (line.startsWith(QStringLiteral("  file security status:")))
            entry.encrypted = value == QStringLiteral("encrypted");
        else if (line.startsWith(QStringLiteral("  32-bit CRC value (hex):")))
            entry.crc = value.toUInt(nullptr, 16);
        else if (line.startsWith(QStringLiteral("  compressed size:")))
            entry.packed = value.section(u' ', 0, 0).toLongLong();
        else if (line.startsWith(QStringLiteral("  uncompressed size:")))
            entry.size = value.section(u' ', 0, 0).toLongLong();
    }
    EXPECT_EQ(entries.size(), names.size());
    return entries;
}

// The archive comment as `unzip -z` prints it, without the "Archive:" line.
QString unzipComment(const QString &archive)
{
    // Drops the first line, then a single line end at the close of the output, so line breaks
    // within the comment stay as unzip printed them.
    QString text = runTool(QStringLiteral("unzip"), {QStringLiteral("-z"), archive}).output;
    text = text.section(u'\n', 1);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// Reads the cells in the order the rows are shown, which makes it the check for sorting. It takes
// the base class of the views, so it serves the archive list and the lines of the results window
// alike.
QStringList columnTexts(const QAbstractItemView &list, int column)
{
    QStringList texts;
    for (int row = 0; row < ListRows::rowCount(list); ++row)
        texts << ListRows::cellText(list, row, column);
    return texts;
}

// The column whose header shows the sort arrow, or -1.
int arrowColumn(const ListedEntriesView &list)
{
    // The arrow is kept as a picture on the header item, so a column with a picture is the sorted
    // one. The search stops at the first such column.
    for (int column = 0; column < list.columnCount(); ++column)
        if (!list.headerControl()->itemPicture(column).isNull())
            return column;
    return -1;
}

// Gives a test cleared settings, a registered viewer loader and a dialog handler that answers in
// place of the user. The viewer is not loaded here, so a test can store settings first and have
// the window read them when it is loaded or lists an archive.
class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        frmList::install();
        // Message boxes are recorded and answered with OK before `onDialog` is asked, so a handler
        // set by a test does not see them; their texts are checked through `messages`. Without a
        // handler a dialog counts as cancelled, so one that a test did not expect changes nothing.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            if (onDialog)
                return onDialog(dialog);
            return int(QDialog::Rejected);
        });
        ASSERT_TRUE(folder.isValid());
    }
    // The order matters: the windows go first, while the dialog handler and the temporary folder
    // are still there, and the settings are cleared last, so that a place stored by a closing
    // window does not reach the next test.
    void TearDown() override
    {
        for (const char *name : {"frmList", "frmAppOptions"})
            ProgramWindows::unload(ProgramWindows::find(QLatin1String(name)));
        // No event loop runs here, so a deletion put off with deleteLater would stay pending.
        // Sending these events by hand carries it out now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProgramWindows::setLoader(ArchiveViewerLink::WindowName, {});
        // The handler holds a pointer to this fixture and must be gone before the fixture is.
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
    }

    // Returns the window that is already loaded, if there is one, so two calls give the same
    // pointer. The cast gives null when the name leads to a window of another class.
    frmList *load() { return qobject_cast<frmList *>(ProgramWindows::load(ArchiveViewerLink::WindowName)); }

    // Opened as the main window opens an archive.
    frmList *open(const QString &archive)
    {
        ArchiveViewerLink::Open(nullptr, archive, false);
        return qobject_cast<frmList *>(ProgramWindows::find(ArchiveViewerLink::WindowName));
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // An archive of files with the given sizes (named s0, s1, ... in that order), their
    // modification times a day apart in the reverse order.
    QString sizedArchive(const QList<int> &sizes)
    {
        // Call this once in a test: zip adds to an archive that exists, so entries from an
        // earlier, longer list would stay in sized.zip.
        const QString tree = path(QStringLiteral("sized"));
        QStringList names;
        const QDateTime start(QDate(2021, 3, 4), QTime(10, 20, 30));
        // File k is dated sizes.size() - k days after the start. With three sizes, s0 gets 7 March
        // and s2 gets 5 March, so sorting by date turns the order of the names round.
        for (int k = 0; k < sizes.size(); ++k) {
            names << QStringLiteral("s%1").arg(k);
            writeListedFile(tree + u'/' + names.last(), QByteArray(sizes[k], 'x'), start.addDays(sizes.size() - k));
        }
        const QString archive = path(QStringLiteral("sized.zip"));
        // The names are passed one by one, in order, so the archive's own order is s0, s1 and so
        // on; tests of the unsorted list rest on that. -X leaves out the extra file times, and the
        // ZIP time that remains counts in steps of two seconds, which the even second 30 survives.
        EXPECT_EQ(runTool(QStringLiteral("zip"), QStringList{QStringLiteral("-qX"), archive} + names, tree).exitCode, 0);
        return archive;
    }

    // Removed with its content when the fixture is destroyed, which is after TearDown has released
    // the viewer.
    QTemporaryDir folder;
    QStringList messages;
    // Called in place of a dialog's own event loop; what it returns becomes the dialog's result.
    // It often holds references to a test's locals, so tests that go on after those locals end set
    // it back to empty.
    std::function<int(QDialog &)> onDialog;
};

TEST_F(ViewerTest, OpenedAsAToolTheWindowIsIdleAndEmpty)
{
    frmList *viewer = load();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer, ProgramWindows::load(ArchiveViewerLink::WindowName)) << "one instance";
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Pendrel Zip Viewer"));
    EXPECT_TRUE(viewer->windowFlags().testFlag(Qt::Tool));
    EXPECT_FALSE(viewer->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(viewer->lstMain->rowCount(), 0);
    EXPECT_EQ(viewer->lstMain->columnCount(), 12);
    EXPECT_EQ(viewer->lstMain->selectionMode(), QAbstractItemView::ExtendedSelection);
    // One empty string, not an empty list: the size of ToRemove is 1 when nothing has been put in.
    EXPECT_EQ(viewer->ToRemove, QStringList{QString()});
    EXPECT_FALSE(viewer->cmdAbort->isEnabled());
    EXPECT_EQ(viewer->cmdAbort->text(), QStringLiteral("Stop"));
    EXPECT_TRUE(viewer->prbGlobalProgress->isHidden());
    EXPECT_FALSE(viewer->prbGlobalProgress->isTextVisible());
    EXPECT_TRUE(viewer->lblProgress->isHidden());
    EXPECT_FALSE(viewer->Busy());
    for (const char *name : {"DSXP", "picMain", "lstMain", "picStatus", "lblStatus", "lblProgress",
                             "prbGlobalProgress", "cmdAbort", "xZip"})
        EXPECT_NE(viewer->findChild<QObject *>(QLatin1String(name)), nullptr) << name;

    // The two calls switch the busy state without an engine at work. Later tests use the same pair
    // to check what the window refuses while it is busy.
    viewer->DisableInterface();
    EXPECT_TRUE(viewer->Busy());
    EXPECT_TRUE(viewer->cmdAbort->isEnabled());
    EXPECT_FALSE(viewer->prbGlobalProgress->isHidden());
    EXPECT_FALSE(viewer->lblProgress->isHidden());
    viewer->EnableInterface();
    EXPECT_FALSE(viewer->Busy());
    EXPECT_TRUE(viewer->prbGlobalProgress->isHidden());

    // Without an archive a listing only says so.
    viewer->UpdateZipContentsList();
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Pendrel - Backup Viewer (No File)"));
    EXPECT_TRUE(messages.isEmpty());
}

// Info-ZIP and 7-Zip archives list as zipinfo reports them, one row per file entry.
TEST_F(ViewerTest, RowsAgreeWithZipinfo)
{
    const QString tree = path(QStringLiteral("tree"));
    const QDateTime modified(QDate(2022, 5, 6), QTime(7, 8, 10));
    writeListedFile(tree + QStringLiteral("/docs/2003/report.txt"), "hello report\n", modified);
    writeListedFile(tree + QStringLiteral("/docs/notes.txt"), QByteArray(3000, 'n'));
    writeListedFile(tree + QStringLiteral("/empty.txt"), {});
    writeListedFile(tree + QStringLiteral("/stored.txt"), QByteArray(500, 's'));
    writeListedFile(tree + QStringLiteral("/secret.txt"), "secret words\n");
    const QString infoZip = path(QStringLiteral("info.zip"));
    const QString sevenZip = path(QStringLiteral("seven.zip"));
    const QString comment = QStringLiteral("An archive comment\non two lines");
    // Four runs of zip build one archive, since each entry kind needs its own option: deflated
    // files with their folders, a stored file, an encrypted file and at last the archive comment,
    // which zip reads from standard input. The 7-Zip archive has neither the secret file nor a
    // comment.
    ASSERT_EQ(runTool("zip", {"-qr", infoZip, "docs", "empty.txt"}, tree).exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-q0", infoZip, "stored.txt"}, tree).exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-qP", "pw", infoZip, "secret.txt"}, tree).exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-qz", infoZip}, tree, comment.toUtf8() + "\n").exitCode, 0);
    ASSERT_EQ(runTool("7z", {"a", "-tzip", sevenZip, "docs", "empty.txt", "stored.txt"}, tree).exitCode, 0);
    ASSERT_EQ(unzipComment(infoZip), comment);

    for (const QString &archive : {infoZip, sevenZip}) {
        SCOPED_TRACE(archive.toStdString());
        frmList *viewer = open(archive);
        const ListedEntriesView &list = *viewer->lstMain;
        int files = 0;
        bool sawFolder = false;
        // Folder entries, whose names end with "/", are counted out here and must have no row. The
        // other entries are looked up by name and folder, so this check does not depend on the
        // order of the list.
        for (const InfoEntry &entry : zipinfoEntries(archive)) {
            if (entry.name.endsWith(u'/')) {
                sawFolder = true;
                continue;
            }
            ++files;
            // "docs/2003/report.txt" splits into the folder "docs/2003" and the name "report.txt";
            // a name without "/" has an empty folder.
            const QString folderPart = entry.name.contains(u'/') ? entry.name.section(u'/', 0, -2) : QString();
            const QString namePart = entry.name.section(u'/', -1);
            int row = 0;
            while (row < list.rowCount() &&
                   !(list.cellText(row, Name) == namePart && list.cellText(row, Path) == folderPart))
                ++row;
            ASSERT_LT(row, list.rowCount()) << entry.name.toStdString();
            EXPECT_EQ(list.cellText(row, Size).toLongLong(), entry.size) << entry.name.toStdString();
            EXPECT_EQ(list.cellText(row, Packed).toLongLong(), entry.packed) << entry.name.toStdString();
            // Compared as numbers, so leading zeros make no difference to this check; the next one
            // asks for capital letters.
            EXPECT_EQ(list.cellText(row, Crc).toUInt(nullptr, 16), entry.crc) << entry.name.toStdString();
            EXPECT_EQ(list.cellText(row, Crc), list.cellText(row, Crc).toUpper());
            EXPECT_EQ(list.cellText(row, Method).toInt(), entry.method) << entry.name.toStdString();
            EXPECT_EQ(list.cellText(row, Encrypted), entry.encrypted ? "True" : "False") << entry.name.toStdString();
        }
        EXPECT_TRUE(sawFolder) << "the fixture holds folder entries";
        EXPECT_EQ(list.rowCount(), files) << "no row for a folder entry";
        EXPECT_EQ(viewer->windowTitle(), "Pendrel - Backup Viewer (" + archive + ")");
        EXPECT_EQ(viewer->lblStatus->text(), archive + " opened.");
        // The archive keeps the comment's line breaks as CR LF; unzip writes them as LF.
        EXPECT_EQ(QString(viewer->m_ZipComment).replace("\r\n", "\n"), archive == infoZip ? comment : QString());

        EXPECT_FALSE(viewer->Busy());
        EXPECT_TRUE(list.isVisible());
        EXPECT_EQ(list.selectedCount(), 0);
        EXPECT_EQ(list.currentIndex(), EntryRows::at(list, 0)) << "row 1 current, nothing selected";
    }

    // The cells of a known entry: name and folder split at the last "/", the empty file's
    // CRC, the modification time in the general date form and the file's mode.
    frmList *viewer = open(infoZip);
    const ListedEntriesView &list = *viewer->lstMain;
    // Finds a row by its name alone, which is enough here because no two files of the tree share a
    // name. It gives -1 when there is none.
    const auto rowOf = [&list](const QString &name) {
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.cellText(row, Name) == name)
                return row;
        return -1;
    };
    const int report = rowOf("report.txt");
    ASSERT_GE(report, 0);
    EXPECT_EQ(list.cellText(report, Path), "docs/2003");
    EXPECT_EQ(list.cellText(report, LastModified), RegionalFormat::generalDate(modified));
    // The seven attribute letters, then the mode Info-ZIP stored, as `ls -l` shows the file.
    const QString attributes = list.cellText(report, Attributes);
    EXPECT_EQ(attributes.section(u' ', 0, 0).size(), 7) << attributes.toStdString();
    EXPECT_EQ(attributes.section(u' ', 1), runTool("stat", {"-c", "%A", tree + "/docs/2003/report.txt"}).output.trimmed());
    EXPECT_EQ(list.cellText(rowOf("empty.txt"), Path), QString());
    EXPECT_EQ(list.cellText(rowOf("empty.txt"), Crc), "0");
    EXPECT_EQ(list.cellText(rowOf("empty.txt"), Size), "0");
    EXPECT_TRUE(messages.isEmpty());
}

// A ZIP64 archive holding a 5 GiB file of zeros, written directly: one MiB deflated once
// and its stream repeated (each piece ends byte-aligned with its dictionary reset), so
// nothing compresses 5 GiB.
TEST_F(ViewerTest, Zip64SizesAsZipinfo)
{
    // The 32-bit size fields hold 0xFFFFFFFF, which sends a reader to the ZIP64 extra field for
    // the real sizes. 1 MiB taken 5120 times is 5368709120 bytes, above the 32-bit limit of
    // 4294967295, so a size cut to 32 bits would show up as 1073741824.
    const QString archive = path(QStringLiteral("z64.zip"));
    ASSERT_EQ(runTool(TestEnvironment::python(),
                      {"-c", "import struct, sys, zlib\n"
                             "chunk, count = 1 << 20, 5 << 10\n"
                             "deflate = zlib.compressobj(1, zlib.DEFLATED, -15)\n"
                             "piece = deflate.compress(bytes(chunk)) + deflate.flush(zlib.Z_FULL_FLUSH)\n"
                             "end = deflate.flush()\n"
                             "crc = 0\n"
                             "for _ in range(count): crc = zlib.crc32(bytes(chunk), crc)\n"
                             "size, packed, name = chunk * count, len(piece) * count + len(end), b'big.bin'\n"
                             "extra = struct.pack('<HHQQ', 1, 16, size, packed)\n"
                             "fields = (45, 0, 8, 0, 23585, crc, 0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra))\n"
                             "with open(sys.argv[1], 'wb') as z:\n"
                             "  z.write(struct.pack('<IHHHHHIIIHH', 0x04034b50, *fields) + name + extra)\n"
                             "  for _ in range(count): z.write(piece)\n"
                             "  z.write(end)\n"
                             "  start = z.tell()\n"
                             "  z.write(struct.pack('<IH', 0x02014b50, 0x0300 | 45) + struct.pack('<HHHHHIIIHH', *fields)\n"
                             "          + struct.pack('<HHHII', 0, 0, 0, 0o100644 << 16, 0) + name + extra)\n"
                             "  z.write(struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, z.tell() - start, start, 0))\n",
                       archive})
                  .exitCode,
              0);
    const QList<InfoEntry> entries = zipinfoEntries(archive);
    ASSERT_EQ(entries.size(), 1);
    frmList *viewer = open(archive);
    ASSERT_EQ(viewer->lstMain->rowCount(), 1);
    EXPECT_EQ(viewer->lstMain->cellText(0, Size), QString::number(entries[0].size));
    // The plain number as well, so the test does not rest on zipinfo alone for a size of this
    // magnitude.
    EXPECT_EQ(viewer->lstMain->cellText(0, Size), "5368709120");
    EXPECT_EQ(viewer->lstMain->cellText(0, Packed), QString::number(entries[0].packed));
}

// The status line says why an archive could not be opened, and that a damaged one is
// listed only in part (cut short) or with its damage named.
TEST_F(ViewerTest, StatusSaysWhyAndHowMuchWasRead)
{
    const QString tree = path(QStringLiteral("damage"));
    // The contents are runs of a single letter and are stored without compression, so the search
    // for "f3.txt" in the archive's bytes below meets no chance match in the data.
    for (int i = 0; i < 6; ++i)
        writeListedFile(tree + QStringLiteral("/f%1.txt").arg(i), QByteArray(20000 + i, char('a' + i)));
    const QString sound = path(QStringLiteral("sound.zip"));
    ASSERT_EQ(runTool("zip", {"-q", "-0", sound, "f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"}, tree).exitCode, 0);
    QFile soundFile(sound);
    ASSERT_TRUE(soundFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = soundFile.readAll();
    const QString cut = path(QStringLiteral("cut.zip"));
    // The first "f3.txt" stands in that file's local header. A hundred bytes more keep the header
    // and the start of the data, while the rest of the file and the central directory at the end
    // of the archive are lost.
    writeListedFile(cut, bytes.left(bytes.indexOf("f3.txt") + 100));
    QByteArray miscounted = bytes;
    // "PK\x05\x06" opens the closing record of an archive, and the total number of entries begins
    // ten bytes into it. It now says 4 while the directory still lists six files, so the listing
    // has all six rows and a warning.
    miscounted[miscounted.lastIndexOf("PK\x05\x06") + 10] = char(4);
    const QString counted = path(QStringLiteral("counted.zip"));
    writeListedFile(counted, miscounted);
    const QString missing = path(QStringLiteral("no such archive.zip"));
    const QString notAFile = path(QStringLiteral("damage"));
    const QString empty = path(QStringLiteral("empty.zip"));
    writeListedFile(empty, QByteArray());

    const struct
    {
        QString archive;
        QString status;
        int rows;
    } cases[] = {
        // Three whole entries, and f3.txt, whose local header the cut left (named when read).
        {cut, cut + " is damaged or cut short: only part of it is listed.", 4},
        {counted, counted + " opened, but it is damaged: " + ZipEngine::CodeText(1, ZipResult::WarnArchiveDamaged), 6},
        {missing, "Could not read " + missing + ": the file does not exist.", 0},
        {notAFile, "Could not read " + notAFile + ": it is a folder, not a zip file.", 0},
        {empty, "Could not read " + empty + ": the file is empty.", 0},
    };
    frmList *viewer = open(sound);
    ASSERT_EQ(viewer->lblStatus->text(), sound + " opened.");
    // One viewer goes through the cases in turn, so the zero rows of the missing archive, listed
    // right after one with six, also show that old rows are taken away.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.archive.toStdString());
        viewer->xZip->setArchivePath(c.archive);
        viewer->UpdateZipContentsList();
        EXPECT_EQ(viewer->lblStatus->text(), c.status);
        EXPECT_EQ(viewer->lstMain->rowCount(), c.rows);
    }
}

// A file dropped on the list is opened; two are refused; other data are passed over.
TEST_F(ViewerTest, DropsOnTheList)
{
    const QString archive = sizedArchive({5, 7});
    const QString text = path(QStringLiteral("plain.txt"));
    writeListedFile(text, "not an archive\n");
    frmList *viewer = open(archive);
    ASSERT_EQ(viewer->lstMain->rowCount(), 2);

    // Sends the two events a real drag would bring, at a point inside the viewport, and returns
    // whether the list accepted the drag on entry. An accepted entry does not mean the files are
    // opened: two files are accepted here and refused at the drop.
    const auto drop = [viewer](QMimeData &data) {
        QWidget *target = viewer->lstMain->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        // The viewer acts on the drop once its event has returned.
        QCoreApplication::sendPostedEvents(viewer);
        return enter.isAccepted();
    };

    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(archive)});
    EXPECT_TRUE(drop(two));
    EXPECT_EQ(messages, QStringList{"Only a single archive can be dropped onto this window!"});
    EXPECT_EQ(viewer->lstMain->rowCount(), 2) << "rows unchanged";
    EXPECT_EQ(viewer->xZip->ArchivePath(), archive);

    messages.clear();
    // The text is a valid path, but plain words are not a file, so the list refuses the drag on
    // entry.
    QMimeData words;
    words.setText(text);
    EXPECT_FALSE(drop(words));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.zip"))});
    drop(web);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(viewer->lstMain->rowCount(), 2);

    // Busy: a drop starts nothing.
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(text)});
    // The same data are dropped twice. While the window is busy the archive stays as it was; once
    // it is idle again the file is tried.
    viewer->DisableInterface();
    drop(one);
    EXPECT_EQ(viewer->xZip->ArchivePath(), archive);
    viewer->EnableInterface();

    // A file that cannot be read still takes the place of the open archive: the path, the rows and
    // the name in the title are gone afterwards, and the reason stands in the status line.
    drop(one);
    EXPECT_TRUE(messages.isEmpty()) << "no box for an unreadable archive";
    EXPECT_EQ(viewer->lblStatus->text(), "Could not read " + text + ": it is not a zip file.");
    EXPECT_EQ(viewer->windowTitle(), "Pendrel - Backup Viewer (No File)");
    EXPECT_EQ(viewer->xZip->ArchivePath(), QString());
    EXPECT_EQ(viewer->lstMain->rowCount(), 0);
}

TEST_F(ViewerTest, StoredPlaces)
{
    struct Case
    {
        const char *stored;
        QPoint client; // (-1, -1): anywhere in the work area
        bool message;
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The stored text is left, top, width and height, with 15 units to a pixel: "1500,3000,..."
    // puts the window at (100, 200). A left edge of -20000 lies off the screen and is moved to 0,
    // while the top stays at 300 / 15 = 20. Too few numbers, or one that is no number, bring the
    // message and the designed place.
    const Case cases[] = {
        {"", {-1, -1}, false}, // the designed place, moved onto the screen where it crosses an edge
        {"100,200", {-1, -1}, true},
        {"1500,x,9000,6000", {-1, -1}, true},
        {"-20000,300,11400,6870", {0, 20}, false},
        {"1500,3000,9000,6000", {100, 200}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        messages.clear();
        // Stored before the window is loaded, because loading is when the place is read.
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "ListWindowPos", c.stored);
        frmList *viewer = load();
        EXPECT_TRUE(area.contains(viewer->geometry()));
        if (c.client != QPoint(-1, -1)) {
            EXPECT_EQ(viewer->pos(), c.client);
        }
        EXPECT_EQ(messages.size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(messages.value(0), "Invalid Window Position!  This may be caused by corruption of your "
                                         "application settings.Reverting to default positioning");
        }
        // With the old window gone, the next load builds a new one, which reads the place stored
        // for the next case.
        delete viewer;
    }

    // Closed, the place reads back from the settings file as a plain INI parser sees it.
    frmList *viewer = load();
    // In stored units, 15 to a pixel, this is 600, 900, 7500 and 4500, the text expected at the
    // end.
    viewer->setGeometry(40, 60, 500, 300);
    QPointer<frmList> alive(viewer);
    EXPECT_TRUE(viewer->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()) << "released when it closes";
    // QSettings may hold changes back in memory. sync() writes them out, so that the separate
    // Python process finds them in the file.
    QSettings("Pendrel", "Pendrel").sync();
    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Pendrel/Pendrel.conf";
    // The stored key may carry a path before its name, so only its end is compared, in lower case.
    // QSettings puts quotes round a text with commas, and chr(34) strips them.
    const ToolRun read = runTool(TestEnvironment::python(),
                                 {"-c", "import configparser,sys\n"
                                        "c=configparser.RawConfigParser(strict=False)\n"
                                        "c.optionxform=str\n"
                                        "c.read(sys.argv[1])\n"
                                        "for s in c.sections():\n"
                                        "  for k,v in c.items(s):\n"
                                        "    if k.lower().endswith('listwindowpos'): print(v.strip(chr(34)))\n",
                                  file});
    EXPECT_EQ(read.output.trimmed(), "600,900,7500,4500");
}

// Header clicks sort numbers as numbers and dates as dates, flipping the direction.
TEST_F(ViewerTest, HeaderClicksSortByKind)
{
    // Sorted as texts these would run 0, 10, 100, 1000, 2, 9; the expected order comes from `sort
    // -n`, which compares them as numbers.
    const QList<int> sizes{9, 10, 0, 100, 2, 1000};
    frmList *viewer = open(sizedArchive(sizes));
    ListedEntriesView &list = *viewer->lstMain;
    EXPECT_EQ(columnTexts(list, Name), QStringList({"s0", "s1", "s2", "s3", "s4", "s5"})) << "the engine's order";
    EXPECT_EQ(arrowColumn(list), -1) << "unsorted: no arrow";

    QStringList numbers;
    for (int size : sizes)
        numbers << QString::number(size);
    const ToolRun sorted = runTool("sort", {"-n"}, {}, numbers.join(u'\n').toUtf8() + "\n");
    QStringList ascending = sorted.output.trimmed().split(u'\n');
    ascending.replace(ascending.indexOf("0"), QString()); // a zero size shows as an empty cell

    const int sizeColumn = list.header()->logicalIndex(list.header()->visualIndex(Size));
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(sizeColumn) + 5, 5));
    EXPECT_EQ(columnTexts(list, Size), ascending);
    EXPECT_EQ(arrowColumn(list), int(Size));
    // The handler counts columns from 1, the enum from 0, hence the + 1. It is the second click on
    // this column, so the order turns to descending.
    viewer->lstMain_ColumnClick(Size + 1);
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(columnTexts(list, Size), ascending);

    // Dates a day apart, the first file newest: date order is the reverse file order.
    viewer->lstMain_ColumnClick(LastModified + 1);
    EXPECT_EQ(columnTexts(list, Name), QStringList({"s5", "s4", "s3", "s2", "s1", "s0"}));
    EXPECT_TRUE(RegionalFormat::toDateTime(list.cellText(0, LastModified)).has_value()) << "cells keep their form";
    viewer->lstMain_ColumnClick(Name + 1);
    EXPECT_EQ(columnTexts(list, Name), QStringList({"s5", "s4", "s3", "s2", "s1", "s0"})) << "descending now";

    // Activation keeps the arrow on the clicked column.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(viewer, &activate);
    EXPECT_EQ(arrowColumn(list), int(Name));
}

// A CRC shows in capitals without leading zeros, and its column sorts by the CRC itself:
// "A664123" (0x0A664123) comes before "19EF8017", which a sort of the texts would turn round.
TEST_F(ViewerTest, CrcsShowWithoutLeadingZerosAndSortByTheirValue)
{
    const QString tree = path(QStringLiteral("crcs"));
    struct File
    {
        const char *name, *content, *crc;
    };
    // The contents give CRCs of one, five, seven and eight digits. 991FD44A has its top bit set,
    // so a comparison as signed 32-bit numbers would place it before 0 instead of last.
    const File files[] = {{"c1", "x3", "19EF8017"}, {"c2", "x60", "A664123"}, {"c3", "", "0"},
                          {"c4", "x32", "991FD44A"}, {"c5", "x687", "BD7B9"}};
    QStringList names;
    for (const File &file : files) {
        names << QString::fromLatin1(file.name);
        writeListedFile(tree + u'/' + names.last(), file.content, QDateTime(QDate(2021, 3, 4), QTime(10, 20, 30)));
    }
    const QString archive = path(QStringLiteral("crcs.zip"));
    ASSERT_EQ(runTool(QStringLiteral("zip"), QStringList{QStringLiteral("-qX0"), archive} + names, tree).exitCode, 0);
    frmList *viewer = open(archive);
    ListedEntriesView &list = *viewer->lstMain;
    // The list is still unsorted, so row and file share an index: the names were given to zip in
    // this order.
    for (int row = 0; row < list.rowCount(); ++row)
        EXPECT_EQ(list.cellText(row, Crc), files[row].crc) << files[row].name;

    const QStringList ascending{"0", "BD7B9", "A664123", "19EF8017", "991FD44A"};
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(Crc) + 5, 5));
    EXPECT_EQ(columnTexts(list, Crc), ascending);
    viewer->lstMain_ColumnClick(Crc + 1);
    EXPECT_EQ(columnTexts(list, Crc), QStringList(ascending.rbegin(), ascending.rend()));
}

// The CRC column holds any CRC whole, whichever the archive lists: here only short ones
// ("0" of empty files), at the application's font and at a larger one.
TEST_F(ViewerTest, TheCrcColumnHoldsEightFiguresOfAnyKind)
{
    const QString tree = path(QStringLiteral("short"));
    writeListedFile(tree + QStringLiteral("/e1"), {});
    writeListedFile(tree + QStringLiteral("/e2"), {});
    const QString archive = path(QStringLiteral("short.zip"));
    ASSERT_EQ(runTool(QStringLiteral("zip"), {QStringLiteral("-qX0"), archive, QStringLiteral("e1"), QStringLiteral("e2")}, tree)
                  .exitCode,
              0);
    const QFont before = QApplication::font();
    // 0 stands for the font as it is. The application font is set before the window is opened, so
    // the window is built with it and lays out its columns for it.
    for (const int points : {0, 14}) {
        QFont font = before;
        if (points > 0)
            font.setPointSize(points);
        QApplication::setFont(font);
        frmList *viewer = open(archive);
        ListedEntriesView &list = *viewer->lstMain;
        ASSERT_EQ(list.rowCount(), 2);
        ASSERT_EQ(list.cellText(0, Crc), QStringLiteral("0"));
        // Qt's item views leave the focus frame's margin and one pixel more on either side of a
        // cell's text, and the column has to hold that as well as the figures.
        const int margins = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
        // In a proportional font the widest figure is not known beforehand, so all sixteen are
        // tried, eight times over.
        for (const QChar figure : QStringLiteral("0123456789ABCDEF"))
            EXPECT_GE(list.columnWidth(Crc), list.fontMetrics().horizontalAdvance(QString(8, figure)) + margins)
                << points << " pt, " << figure.toLatin1();
        // Released here so that the next pass opens a new window under the larger font instead of
        // reusing this one.
        ProgramWindows::unload(viewer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::setFont(before);
}

TEST_F(ViewerTest, TheSortArrowLeavesEveryCaptionWhole)
{
    // Names of two letters make a "Name" column no wider than its caption.
    frmList *viewer = open(sizedArchive({1, 2, 3}));
    ListedEntriesView &list = *viewer->lstMain;
    QHeaderView &header = *list.header();
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    // Wide enough for the columns to be in view together; a click on a header section outside the
    // viewport would miss it.
    viewer->resize(3000, viewer->height());
    for (int column = 0; column < list.columnCount(); ++column) {
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(column) + header.sectionSize(column) / 2,
                                 header.height() / 2));
        ASSERT_EQ(arrowColumn(list), column);
        const QString caption = list.columnText(column);
        // The width of the picture comes from the header itself, so the check follows an arrow of
        // any size: caption, arrow and the margins on both sides must fit into the section.
        const int arrow = list.headerControl()->itemPicture(column).width();
        EXPECT_GE(header.sectionSize(column), header.fontMetrics().horizontalAdvance(caption) + arrow + margins)
            << caption.toStdString();
    }
}

// The default sort: from the options dialog when it is loaded, else as stored.
TEST_F(ViewerTest, DefaultSortAndColumnOrder)
{
    const QList<int> sizes{9, 10, 0, 100, 2};
    const QString archive = sizedArchive(sizes);
    struct Case
    {
        const char *key;
        const char *ascending;
        QStringList names;
        int arrow;
    };
    // The stored key counts columns from 1: "3" is Size and "7" is LastModified. 0 and 13 lie
    // outside the twelve columns and leave the archive's order, with no arrow.
    const Case cases[] = {
        {"3", "True", {"s2", "s4", "s0", "s1", "s3"}, Size},
        {"3", "False", {"s3", "s1", "s0", "s4", "s2"}, Size},
        {"7", "True", {"s4", "s3", "s2", "s1", "s0"}, LastModified},
        // In the archive's order: no arrow.
        {"0", "True", {"s0", "s1", "s2", "s3", "s4"}, -1},
        {"13", "True", {"s0", "s1", "s2", "s3", "s4"}, -1},
    };
    for (const Case &c : cases) {
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "ViewSortKey", c.key);
        modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "ViewSortOrder", c.ascending);
        frmList *viewer = open(archive);
        EXPECT_EQ(columnTexts(*viewer->lstMain, Name), c.names) << c.key << c.ascending;
        EXPECT_EQ(arrowColumn(*viewer->lstMain), c.arrow) << c.key << c.ascending;
        // A new window for each case; this one would be reused by the next open.
        delete viewer;
    }

    // The options dialog's values win over the stored ones, and its column order shows.
    QList<int> order;
    for (int k = 11; k >= 0; --k)
        order << k;
    QStringList orderText;
    for (int k : order)
        orderText << QString::number(k);
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "ViewColumnOrder",
                                   orderText.join(u','));
    frmAppOptions::install();
    QWidget *options = ProgramWindows::load("frmAppOptions");
    ASSERT_NE(options, nullptr);
    // The settings still hold key 13 from the last case above, which means no sorting. An arrow on
    // Packed, column 4 when counted from 1, can therefore come from the dialog's property alone.
    options->setProperty("m_SortKey", 4);
    options->setProperty("Ascend", true);
    frmList *viewer = open(archive);
    EXPECT_EQ(viewer->lstMain->columnOrder(), order);
    EXPECT_EQ(columnTexts(*viewer->lstMain, Packed).size(), sizes.size());
    EXPECT_EQ(arrowColumn(*viewer->lstMain), int(Packed));
    // Takes back the loader installed above, so that later tests start without one for this
    // dialog; the loaded window itself is released in TearDown.
    ProgramWindows::setLoader("frmAppOptions", {});
}

// Header captions: aligned by the table while loading, by the cells once the arrow is set.
TEST_F(ViewerTest, HeaderAlignment)
{
    frmList *viewer = load();
    const ListViewHeader &header = *viewer->lstMain->headerControl();
    const auto alignments = [&header] {
        QString text;
        // The low two bits of the format hold the alignment: 0 is left, 1 is right and 2 is
        // centred, so they pick the letter directly. One letter stands for each column, in the
        // order of the Column enum.
        for (int column = 0; column < 12; ++column)
            text += "LRC"[header.itemFormat(column) & 3];
        return text;
    };
    // Columns that differ between the two states are the three dates and Encrypted, which go from
    // centred to left, and Method, which goes from centred to right. The two calls must stay in
    // this order for the strings to hold.
    viewer->SetColAlign();
    EXPECT_EQ(alignments(), "LLRRLRCCCLCC");
    viewer->Form_Activate();
    EXPECT_EQ(alignments(), "LLRRLRLLLLRL");
}

TEST_F(ViewerTest, ClickStatusCountsTheSelection)
{
    QList<int> sizes(10, 1);
    const QString archive = sizedArchive(sizes);
    frmList *viewer = open(archive);
    viewer->show();
    ListedEntriesView &list = *viewer->lstMain;
    ASSERT_EQ(list.rowCount(), 10);
    // Scrolls the row into view before the click, since a point outside the viewport would hit
    // nothing, and then lets pending events run, so the status line is read after the window has
    // dealt with the click.
    const auto click = [&list](int row, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, keys, EntryRows::shown(list, row).center());
        QCoreApplication::processEvents();
    };
    click(1, {});
    click(3, Qt::ControlModifier);
    click(5, Qt::ControlModifier);
    // Both numbers are written with a blank in front, hence the two spaces before 10.
    EXPECT_EQ(viewer->lblStatus->text(), archive + " ( 3 of  10 items selected)");
}

TEST_F(ViewerTest, ResultsWindow)
{
    frmList *viewer = load();
    frmResults *results = viewer->Results();
    EXPECT_EQ(results, viewer->Results()) << "loaded once";
    EXPECT_EQ(results->windowTitle(), "Operation results");
    EXPECT_EQ(results->cmdOK->text(), "&Close");
    EXPECT_EQ(results->txtResults->columnText(0), "Details");
    EXPECT_FALSE(results->HasMessages());

    // Empty, it opens and closes.
    int shown = 0;
    // The dialog is hidden by hand because the handler stands in for its event loop; the count
    // shows that an empty results window is still opened.
    onDialog = [&shown](QDialog &dialog) {
        ++shown;
        dialog.hide();
        return 0;
    };
    results->ShowResult();
    EXPECT_EQ(shown, 1);

    for (int k = 1; k <= 40; ++k)
        results->AddMessage(QStringLiteral("Testing entry %1").arg(k));
    EXPECT_TRUE(results->HasMessages());
    bool lastInView = false;
    // The position of the last line is read first, before the keys move the current row: the
    // window has to open with its newest line in view.
    onDialog = [&](QDialog &dialog) {
        ListView &lines = *results->txtResults;
        const QRect last = lines.visualItemRect(lines.topLevelItem(lines.rowCount() - 1));
        lastInView = lines.viewport()->rect().contains(last);
        // Letters change nothing; arrows still move.
        lines.setCurrentItem(lines.topLevelItem(0));
        // An item view normally jumps to the row whose text matches the typed letters, which would
        // be the third line here. The list must stay on its first row and still follow the arrow
        // keys.
        QTest::keyClicks(&lines, "Testing entry 3");
        EXPECT_EQ(lines.currentItem(), lines.topLevelItem(0));
        QTest::keyClick(&lines, Qt::Key_Down);
        EXPECT_EQ(lines.currentItem(), lines.topLevelItem(1));
        QTest::mouseClick(results->cmdOK, Qt::LeftButton);
        EXPECT_TRUE(dialog.isHidden());
        return 0;
    };
    results->ShowResult();
    EXPECT_TRUE(lastInView);
    QStringList expected;
    for (int k = 1; k <= 40; ++k)
        expected << QStringLiteral("Testing entry %1").arg(k);
    EXPECT_EQ(columnTexts(*results->txtResults, 0), expected);

    // Lines wider than the window bring a horizontal scroll bar: the verdict stays whole above it.
    for (int k = 1; k <= 40; ++k)
        results->AddMessage(QStringLiteral("Testing %1/%2").arg(QString(200, u'x')).arg(k));
    results->AddMessage(QStringLiteral("Testing completed."));
    bool barShown = false;
    lastInView = false;
    onDialog = [&](QDialog &dialog) {
        // The dialog has to be really on the screen this time: the scroll bar appears with the
        // layout, and it takes its height from the viewport in which the last line must fit.
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QCoreApplication::processEvents();
        ListView &lines = *results->txtResults;
        barShown = lines.horizontalScrollBar()->isVisible();
        // Wider than the list, the line counts as whole when all its height shows.
        const QRect last = lines.visualItemRect(lines.topLevelItem(lines.rowCount() - 1));
        // Compares the height alone. A rectangle test as above would fail, because lines of more
        // than 200 letters run past the right edge.
        lastInView = last.top() >= 0 && last.bottom() < lines.viewport()->height();
        dialog.hide();
        return 0;
    };
    results->ShowResult();
    EXPECT_TRUE(barShown);
    EXPECT_TRUE(lastInView);

    // A listing starts from a fresh window.
    QPointer<frmResults> old(results);
    viewer->xZip->setArchivePath(sizedArchive({1}));
    // A listing deletes the old results window, so `results` must not be used from here on; the
    // QPointer turns null and tells of it. The next call of Results() gives a new, empty one.
    viewer->UpdateZipContentsList();
    EXPECT_TRUE(old.isNull());
    EXPECT_FALSE(viewer->Results()->HasMessages());
}

// Closing or releasing the window while the engine lists or tests waits for the engine's
// call: the engine is asked to stop, and the window goes once the call has returned.
TEST_F(ViewerTest, ClosedWhileTheEngineWorks)
{
    QList<int> sizes(600, 3);
    const QString archive = sizedArchive(sizes);
    // Four passes: listing or testing, closed or released from outside. Closing goes through the
    // window's own close, releasing through ProgramWindows, and both arrive while the engine is in
    // the middle of a call.
    for (bool testing : {false, true}) {
        for (bool release : {false, true}) {
            SCOPED_TRACE(std::string(testing ? "testing, " : "listing, ") + (release ? "released" : "closed"));
            frmList *viewer = load();
            viewer->show();
            QPointer<frmList> alive(viewer);
            viewer->xZip->setArchivePath(archive);
            // A test of the archive needs its entries listed first. For the listing passes this is
            // left out, as the listing itself is what gets interrupted.
            if (testing)
                viewer->UpdateZipContentsList();
            int entries = 0;
            bool aliveInside = true;
            // Runs inside the engine's call, at its first entry, and does nothing at later ones.
            // Everything in it happens with the engine's frames still on the stack, so deleting
            // the window here would pull the engine away from under its own call.
            const auto closeAtFirstEntry = [&] {
                if (++entries != 1)
                    return;
                EXPECT_TRUE(viewer->Busy());
                EXPECT_EQ(viewer->xZip->ActiveOperation(),
                          testing ? ZipEngine::TestOperation : ZipEngine::ListOperation);
                viewer->UpdateZipContentsList(); // nothing while busy
                viewer->TestZip();
                if (release)
                    ProgramWindows::unload(viewer);
                else
                    viewer->close();
                // Even a deletion that is posted and sent at this point must not take the window.
                // It stays alive and visible, and the engine has merely been asked to abort.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                aliveInside = !alive.isNull() && viewer->isVisible();
                EXPECT_TRUE(viewer->xZip->AbortRequested());
            };
            // Direct connections make the slot run within the signal, before the engine goes on to
            // its next entry.
            if (testing)
                QObject::connect(viewer->xZip, &ZipEngine::TestingFile, viewer, closeAtFirstEntry,
                                 Qt::DirectConnection);
            else
                QObject::connect(viewer->xZip, &ZipEngine::ListingFile, viewer, closeAtFirstEntry,
                                 Qt::DirectConnection);
            // Started from an event, as the program starts a listing or a test.
            if (testing)
                QMetaObject::invokeMethod(viewer, [viewer] { viewer->TestZip(); }, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(viewer, "UpdateZipContentsList", Qt::QueuedConnection);
            // The first round runs the queued start and, within it, the engine's whole call. The
            // closing that was put off follows in the second round and the deferred deletes after
            // it.
            QCoreApplication::processEvents();
            // Shows that the slot ran at all; aliveInside starts as true and would pass without
            // it.
            EXPECT_GT(entries, 0);
            EXPECT_TRUE(aliveInside);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(alive.isNull()) << "closed once the engine had returned";
        }
    }
}

// Stop, clicked while the entries are being listed, ends the listing: the window answers
// during it, the entries read so far stay listed (each row its own entry) and the status
// says that only part is listed; the next listing lists every entry.
TEST_F(ViewerTest, StopEndsAListing)
{
    constexpr int Entries = 3000;
    const QString archive = path(QStringLiteral("stopped.zip"));
    // Name, folder and size follow from the entry's number: entry 10 is f000010.txt in folder d3
    // (10 % 7) with 0 bytes (10 % 5). A row can thus be checked against its own index without a
    // second listing.
    ASSERT_EQ(runTool(TestEnvironment::python(),
                      {"-c", "import zipfile,sys\n"
                             "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                             "  for i in range(int(sys.argv[2])): z.writestr('d%d/f%06d.txt'%(i%7,i), 'x'*(i%5))\n",
                       archive, QString::number(Entries)})
                  .exitCode,
              0);
    frmList *viewer = load();
    viewer->show();
    viewer->xZip->setArchivePath(archive);
    int listed = 0;
    int listedAtStop = -1;
    // A timer of 0 ms is posted at entry 300 and fires when the window next handles events. If the
    // listing did not let events through, listedAtStop would still be -1 when the call returns.
    const QMetaObject::Connection counting = QObject::connect(
        viewer->xZip, &ZipEngine::ListingFile, viewer,
        [&] {
            if (++listed != 300)
                return;
            // A real click, from the event loop, as the user's would come.
            QTimer::singleShot(0, viewer, [&] {
                listedAtStop = listed;
                EXPECT_TRUE(viewer->cmdAbort->isEnabled());
                QTest::mouseClick(viewer->cmdAbort, Qt::LeftButton);
            });
        },
        Qt::DirectConnection);
    viewer->UpdateZipContentsList();
    // The slot refers to locals and has done its work; the second listing below runs without it.
    QObject::disconnect(counting);

    ASSERT_GT(listedAtStop, 0) << "the window answered while listing";
    const int rows = viewer->lstMain->rowCount();
    // The 300 entries counted before the click must have rows, and none may be added beyond those
    // listed when Stop was clicked.
    EXPECT_GE(rows, 300);
    EXPECT_LE(rows, listedAtStop);
    EXPECT_EQ(viewer->lblStatus->text(),
              QStringLiteral("Listing of ") + archive + QStringLiteral(" stopped: only part of it is listed."));
    EXPECT_EQ(viewer->xZip->ArchivePath(), archive);
    EXPECT_FALSE(viewer->Busy());
    for (int row = 0; row < rows; ++row) {
        // The row's stored entry index, not its position, says what its cells must hold, so a row
        // mixed up from two entries would fail.
        const quint64 index = EntryRows::at(*viewer->lstMain, row).data(modZipManager::EntryIndexRole).toULongLong();
        ASSERT_EQ(viewer->lstMain->cellText(row, 0), QStringLiteral("f%1.txt").arg(index, 6, 10, QLatin1Char('0')));
        ASSERT_EQ(viewer->lstMain->cellText(row, 9), QStringLiteral("d%1").arg(index % 7));
        ASSERT_EQ(viewer->lstMain->cellText(row, 2), QString::number(index % 5));
    }

    // The request to stop must not last beyond the listing it ended: the same engine now reads all
    // 3000 entries.
    viewer->UpdateZipContentsList();
    EXPECT_EQ(viewer->lstMain->rowCount(), Entries);
    EXPECT_EQ(viewer->lblStatus->text(), archive + QStringLiteral(" opened."));
}

// Keeps the order of the actions, so a comparison checks their sequence too. A separator would
// appear as an empty name, and the expected lists below have none.
QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *action : actions)
        names << action->objectName();
    return names;
}

TEST_F(ViewerTest, CommandsOnTheBars)
{
    frmList *viewer = load();
    // The key is the action's object name. A submenu such as miSFind has a QMenu and a QAction of
    // the same name, and the type given to findChild tells them apart.
    const auto command = [viewer](const char *key) { return viewer->DSXP->findChild<QAction *>(QLatin1String(key)); };
    const struct
    {
        const char *key, *caption, *tooltip, *description;
        bool picture;
    } commands[] = {
        {"miFOpen", "&Open Archive", "Open Archive", "Open an existing archive", true},
        {"miFExit", "E&xit", "", "Exit the viewer", true},
        {"miSFind", "&Find", "", "Find text...", false},
        {"miFByName", "&By Name", "Search By Name", "Search open archive using name", true},
        {"miFGlobally", "&Globally...", "Global Search", "Search all attributes of open archive", true},
        {"miSFindNext", "Find &Next", "Find Next Occurrence", "Repeat previous find", true},
        {"miVFileInfo", "&File Info...", "Show File Information", "Show file information for open archive", true},
        {"miARestore", "&Restore File(s)...", "Restore Selected File(s)", "Restore selected files", true},
        {"miADelete", "&Delete File(s)...", "Delete Selected File(s)", "Remove selected files from archive", true},
        {"miATest", "&Test Zip File", "Test File", "Test the open archive", true},
        {"miSSelectAll", "Select &All", "", "Select all files in list", false},
    };
    for (const auto &c : commands) {
        const QAction *action = command(c.key);
        ASSERT_NE(action, nullptr) << c.key;
        EXPECT_EQ(action->text(), c.caption) << c.key;
        // Where no tool tip is set, Qt makes one from the caption, so an empty text in the table
        // means that the tip is not compared.
        if (*c.tooltip) {
            EXPECT_EQ(action->toolTip(), c.tooltip) << c.key;
        }
        EXPECT_EQ(action->statusTip(), c.description) << c.key;
        EXPECT_EQ(!action->icon().isNull(), c.picture) << c.key;
    }
    const QMenuBar *menuBand = viewer->DSXP->menuBar();
    EXPECT_EQ(menuBand->objectName(), "Zipviewer Menu");
    EXPECT_EQ(actionNames(menuBand->actions()), QStringList({"mnuFile", "mnuSearch", "mnuView", "mnuActions"}));
    const auto items = [viewer](const char *menu) {
        return actionNames(viewer->DSXP->findChild<QMenu *>(QLatin1String(menu))->actions());
    };
    EXPECT_EQ(items("mnuFile"), QStringList({"miFOpen", "miFExit"}));
    EXPECT_EQ(items("mnuSearch"), QStringList({"miSFind", "miSFindNext"}));
    EXPECT_EQ(items("miSFind"), QStringList({"miFByName", "miFGlobally"}));
    EXPECT_EQ(items("mnuView"), QStringList({"miVFileInfo"}));
    EXPECT_EQ(items("mnuActions"), QStringList({"miARestore", "miADelete", "miATest"}));
    EXPECT_EQ(items("mnuPopup"), QStringList({"miARestore", "miADelete", "miATest", "miFByName", "miFGlobally"}));
    const auto *toolBand = viewer->DSXP->findChild<QToolBar *>("Zipviewer Toolbar");
    ASSERT_NE(toolBand, nullptr);
    EXPECT_EQ(actionNames(toolBand->actions()),
              QStringList({"miFOpen", "miARestore", "miADelete", "miATest", "miFByName", "miFGlobally", "miFExit"}));
    EXPECT_EQ(command("miSSelectAll")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    // The action is in none of the menus or bars listed above, so its shortcut works because the
    // window itself owns the action.
    EXPECT_TRUE(viewer->actions().contains(command("miSSelectAll"))) << "on the window only";

    // Busy: the commands that start the engine are unavailable; the others stay.
    viewer->DisableInterface();
    // File Info is among the commands refused, as it also asks the engine. Finding and selecting
    // work on the rows already listed and stay available.
    for (const char *key : {"miFOpen", "miARestore", "miADelete", "miATest", "miVFileInfo"})
        EXPECT_FALSE(command(key)->isEnabled()) << key;
    for (const char *key : {"miFByName", "miFGlobally", "miSFindNext", "miSSelectAll", "miFExit"})
        EXPECT_TRUE(command(key)->isEnabled()) << key;
    viewer->EnableInterface();
    EXPECT_TRUE(command("miFOpen")->isEnabled());
}

// Under a dark and a high-contrast scheme the toolbar's pictures read on the toolbar: Exit
// (its cross drawn in the palette's text colour) as text reads, 4.5:1, and each other
// picture 3:1 at least.
TEST_F(ViewerTest, TheToolbarsPicturesReadInEveryScheme)
{
    const QString archive = sizedArchive({1});
    for (const DarkPalette::Scheme scheme : {DarkPalette::Darker, DarkPalette::HighContrast}) {
        SCOPED_TRACE(scheme == DarkPalette::Darker ? "dark" : "high contrast");
        // Set before the window is opened, so that its pictures are drawn for this scheme; it ends
        // with the pass, after the window has been closed.
        DarkPalette palette(scheme);
        frmList *viewer = open(archive);
        viewer->show();
        auto *bar = viewer->DSXP->findChild<QToolBar *>("Zipviewer Toolbar");
        ASSERT_NE(bar, nullptr);
        QApplication::processEvents();
        // The bar is drawn once as a whole, so a picture is measured against the background it
        // really stands on and not against an assumed colour.
        const QImage drawn = bar->grab().toImage();
        int looked = 0;
        for (QAction *action : bar->actions()) {
            const QWidget *button = bar->widgetForAction(action);
            // Actions without a button, or with one pushed out of view, cannot be measured. The
            // count of seven after the loop makes sure that none was passed over.
            if (!button || !button->isVisible())
                continue;
            ++looked;
            const DarkPalette::Drawn picture = DarkPalette::drawn(drawn, *bar, *button);
            EXPECT_GE(picture.contrast(), action->objectName() == "miFExit" ? 4.5 : 3.0)
                << action->objectName().toStdString() << ": " << picture.ink.name().toStdString() << " on "
                << picture.background.name().toStdString();
        }
        EXPECT_EQ(looked, 7);
        viewer->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Finds on a known archive, one step after the other.
TEST_F(ViewerTest, Finds)
{
    const QString tree = path(QStringLiteral("findtree"));
    writeListedFile(tree + "/README.TXT", "read me first\n");
    writeListedFile(tree + "/docs/REPORT.TXT", "quarterly\n");
    writeListedFile(tree + "/docs/notes.txt", "notes\n");
    writeListedFile(tree + "/locked.txt", "secret\n");
    const QString archive = path(QStringLiteral("find.zip"));
    ASSERT_EQ(runTool("zip", {"-q", archive, "README.TXT", "docs/REPORT.TXT", "docs/notes.txt"}, tree).exitCode, 0);
    // Added in a second run, as the password applies to that run's files. The locked file is
    // therefore the last entry, row 3.
    ASSERT_EQ(runTool("zip", {"-qP", "pw", archive, "locked.txt"}, tree).exitCode, 0);
    frmList *viewer = open(archive);
    ListedEntriesView &list = *viewer->lstMain;
    ASSERT_EQ(columnTexts(list, Name), QStringList({"README.TXT", "REPORT.TXT", "notes.txt", "locked.txt"}));
    const QString notesCrc = list.cellText(2, Crc);

    QString answer;
    // Answers the find command's input box. A null answer cancels it, while an empty one accepts
    // it with no text; the steps below use both.
    onDialog = [&answer](QDialog &dialog) {
        auto &box = static_cast<QInputDialog &>(dialog);
        box.setTextValue(answer);
        return int(answer.isNull() ? QDialog::Rejected : QDialog::Accepted);
    };
    const auto selected = [&list] {
        QStringList names;
        for (const int row : list.selectedRows())
            names << list.cellText(row, Name);
        return names;
    };
    struct Step
    {
        const char *command;
        QString answer; // null: cancelled
        QStringList selected;
        QString message;
    };
    // The steps build on each other, as the selection and the last search text carry over; a step
    // moved or added changes what later ones expect. By Name starts at the row after the selected
    // one and goes round at the end, so "t" from notes.txt (row 2) finds locked.txt (row 3). Find
    // Next does not go round and reports instead, with the text in capitals.
    const Step steps[] = {
        {"miFByName", "readme", {"README.TXT"}, {}},                   // only row 1 carries it
        {"miFByName", "report", {"REPORT.TXT"}, {}},                   // a lower-case part
        {"miSFindNext", {}, {"REPORT.TXT"}, "No more occurrences of \"REPORT\" found"},
        {"miFByName", QString(), {"REPORT.TXT"}, {}},                  // cancelled: nothing
        {"miFByName", "", {"REPORT.TXT"}, {}},                         // empty: nothing
        {"miSFindNext", {}, {"REPORT.TXT"}, "No more occurrences of \"REPORT\" found"}, // the last text stays
        {"miFGlobally", "True", {"locked.txt"}, {}},                   // the Encrypted column
        {"miFByName", "notes", {"notes.txt"}, {}},                     // above the selection: wraps
        {"miSFindNext", {}, {"notes.txt"}, "No more occurrences of \"NOTES\" found"}, // on from it
        {"miFByName", "notes", {"notes.txt"}, {}},                     // round to the selected row itself
        {"miFByName", "t", {"locked.txt"}, {}},                        // the next row first
        {"miSFindNext", {}, {"locked.txt"}, "No more occurrences of \"T\" found"},
        {"miFGlobally", "True", {"locked.txt"}, {}},
        {"miFByName", "True", {"locked.txt"}, "\"True\" not found"},   // not in a name
        {"miSSelectAll", {}, {"README.TXT", "REPORT.TXT", "notes.txt", "locked.txt"}, {}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + step.answer.toStdString());
        messages.clear();
        answer = step.answer;
        viewer->DSXP_CommandClick(QLatin1String(step.command));
        EXPECT_EQ(selected(), step.selected);
        EXPECT_EQ(messages, step.message.isEmpty() ? QStringList() : QStringList{step.message});
    }
    EXPECT_EQ(viewer->lblStatus->text(), archive + " ( 4 of  4 items selected)");

    // A CRC's digits, searched globally from the first row.
    list.setCurrentIndex(EntryRows::at(list, 0));
    list.setAllSelected(false);
    answer = notesCrc;
    viewer->DSXP_CommandClick("miFGlobally");
    EXPECT_EQ(selected(), QStringList{"notes.txt"});

    // Ctrl+A on the window selects every row.
    list.setAllSelected(false);
    viewer->show();
    // The key goes to the list and not to the window, so this also shows that the shortcut is
    // taken from the control that has the focus.
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.selectedCount(), 4);
    EXPECT_EQ(viewer->lblStatus->text(), archive + " ( 4 of  4 items selected)");

    // An empty list finds nothing.
    list.clear();
    messages.clear();
    answer = "readme";
    viewer->DSXP_CommandClick("miFByName");
    EXPECT_EQ(messages, QStringList{"\"readme\" not found"});
    // A command key that no action has: the call just has to return.
    viewer->DSXP_CommandClick("miUnknown");
}

// A find on a long list goes in steps, the window answering between them: the status
// line says how far it has come, and Esc stops it with no box, the selection and the
// status as they were; a find after it searches as ever.
TEST_F(ViewerTest, AFindOnALongListAnswersEsc)
{
    const QString archive = path(QStringLiteral("long.zip"));
    // Long enough for a search to be under way when its first pause comes; the entries are empty,
    // so making and listing the archive stays cheap.
    const int rows = 200000;
    ASSERT_EQ(runTool(TestEnvironment::python(),
                      {"-c",
                       "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                       "for i in range(int(sys.argv[2])):\n"
                       "    z.writestr('d%04d/file%06d.txt' % (i // 1000, i), '')\n"
                       "z.close()\n",
                       archive, QString::number(rows)})
                  .exitCode,
              0);
    frmList *viewer = open(archive);
    ListedEntriesView &list = *viewer->lstMain;
    ASSERT_EQ(list.rowCount(), rows);
    viewer->show();
    // Kept for comparison after the stopped search, which must leave both as they were.
    const QList<int> selected = list.selectedRows();
    const QString status = viewer->lblStatus->text();
    QString answer = QStringLiteral("no such text");
    onDialog = [&answer](QDialog &dialog) {
        static_cast<QInputDialog &>(dialog).setTextValue(answer);
        return int(QDialog::Accepted);
    };
    // Esc once the window answers during the search.
    QString searching;
    // Posted before the command, since DSXP_CommandClick returns when the search is over. It fires
    // at the first pause of the search; if there were none, `searching` would still be empty and
    // the check after the command would fail.
    QTimer::singleShot(0, viewer, [&] {
        searching = viewer->lblStatus->text();
        QTest::keyClick(&list, Qt::Key_Escape);
    });
    messages.clear();
    viewer->DSXP_CommandClick("miFGlobally");
    EXPECT_TRUE(searching.startsWith("Searching... ")) << searching.toStdString();
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(list.selectedRows(), selected);
    EXPECT_EQ(viewer->lblStatus->text(), status);

    // The second search shows that Esc stopped the first one and nothing more. The list is
    // unsorted, so the number in the name is also the row.
    answer = QStringLiteral("file199990");
    viewer->DSXP_CommandClick("miFByName");
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(list.selectedRows(), QList<int>{199990});
}

TEST_F(ViewerTest, PopupOnARightClick)
{
    frmList *viewer = open(sizedArchive({1, 2}));
    auto *popup = viewer->DSXP->findChild<QMenu *>("mnuPopup");
    ASSERT_NE(popup, nullptr);
    const QPoint row = EntryRows::shown(*viewer->lstMain, 0).center();
    QTest::mouseClick(viewer->lstMain->viewport(), Qt::RightButton, {}, row);
    // The menu is open although the click has returned, so it is shown without an event loop of
    // its own, which would have blocked the test here.
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    viewer->lstMain->clear();
    // The same point as before, now over an emptied list.
    QTest::mouseClick(viewer->lstMain->viewport(), Qt::RightButton, {}, row);
    EXPECT_FALSE(popup->isVisible()) << "an empty list shows none";
}

// Opening an archive through the file dialog; a cancel changes nothing.
TEST_F(ViewerTest, OpenArchiveThroughTheDialog)
{
    const QString tree = path(QStringLiteral("seventree"));
    writeListedFile(tree + "/one.txt", "one\n");
    writeListedFile(tree + "/two.txt", "two two\n");
    const QString seven = path(QStringLiteral("seven.zip"));
    ASSERT_EQ(runTool("7z", {"a", "-tzip", seven, "one.txt", "two.txt"}, tree).exitCode, 0);
    const QString first = sizedArchive({3});
    frmList *viewer = open(first);
    QString chosen;
    QStringList filters;
    // An empty `chosen` cancels the dialog. Otherwise the file is selected in it and Accepted
    // returned, as if the user had pressed its button. The filters are noted first, so the
    // cancelled pass records them too.
    onDialog = [&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        filters = files.nameFilters();
        if (chosen.isEmpty())
            return int(QDialog::Rejected);
        files.selectFile(chosen);
        return int(QDialog::Accepted);
    };
    viewer->DSXP_CommandClick("miFOpen");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_TRUE(filters[0].startsWith("Zip files (*.zip)"));
    EXPECT_TRUE(filters[1].startsWith("Self-extracting zip files (*.exe)"));
    EXPECT_EQ(columnTexts(*viewer->lstMain, Name), QStringList{"s0"}) << "cancelled: the rows stay";
    EXPECT_EQ(viewer->xZip->ArchivePath(), first);

    chosen = seven;
    viewer->DSXP_CommandClick("miFOpen");
    EXPECT_EQ(columnTexts(*viewer->lstMain, Name), QStringList({"one.txt", "two.txt"}));
    EXPECT_EQ(viewer->lblStatus->text(), seven + " opened.");

    // Busy, it starts nothing.
    viewer->DisableInterface();
    // Another archive than the open one, so that a command which got through while busy would show
    // in the path.
    chosen = first;
    viewer->DSXP_CommandClick("miFOpen");
    EXPECT_EQ(viewer->xZip->ArchivePath(), seven);
    viewer->EnableInterface();
}

// File information: the engine's statistics, the file's dates and the archive's comment.
TEST_F(ViewerTest, FileInformation)
{
    const QString tree = path(QStringLiteral("infotree"));
    QByteArray noise(400000, '\0');
    quint32 state = 12345;
    // A fixed start value makes the same bytes on each run, and unsigned arithmetic wraps without
    // trouble. The top eight bits are taken because the low bits of such a generator repeat after
    // a few steps. The result hardly compresses, while the 1200000 letters "a" nearly vanish, so
    // the two sizes shown differ clearly.
    for (char &byte : noise) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    writeListedFile(tree + "/noise.bin", noise);
    writeListedFile(tree + "/docs/a.txt", QByteArray(1200000, 'a'));
    const QString commented = path(QStringLiteral("commented.zip"));
    const QString plain = path(QStringLiteral("plain.zip"));
    ASSERT_EQ(runTool("zip", {"-qr", commented, "noise.bin", "docs"}, tree).exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-qz", commented}, tree, "First line\nsecond line\n").exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-q", plain, "noise.bin"}, tree).exitCode, 0);

    // zipinfo -t: "N files, U bytes uncompressed, C bytes compressed:  R%"
    const QStringList totals = runTool("zipinfo", {"-t", commented}).output.split(u' ', Qt::SkipEmptyParts);
    ASSERT_GE(totals.size(), 6);
    // 1024 * 1024 bytes to the "Mb", two decimals in the locale's form and a blank at the end:
    // 1600000 bytes read as 1.53 with a decimal point.
    const auto mb = [](const QString &bytes) {
        return QLocale().toString(bytes.toDouble() / 1024 / 1024, 'f', 2) + " Mb ";
    };
    const auto localStat = [](const char *format, const QString &file) {
        const qint64 seconds = runTool("stat", {"-c", format, file}).output.trimmed().toLongLong();
        return QDateTime::fromSecsSinceEpoch(seconds);
    };

    frmList *viewer = open(commented);
    QStringList seen;
    // The labels are read while the dialog exists, and the status line with them, since its text
    // changes once the dialog is closed. The cast to a reference throws if another kind of dialog
    // arrives.
    onDialog = [&](QDialog &dialog) {
        auto &info = dynamic_cast<frmFileInfo &>(dialog);
        seen << info.windowTitle() << info.lblFiles->text() << info.lblSize2->text() << info.lblSize->text()
             << info.lbldate[1]->text() << info.lbldate[2]->text() << info.lbldate[0]->text()
             << info.txComment->toPlainText() << viewer->lblStatus->text();
        // A second File Info while one is shown does nothing.
        viewer->DSXP_CommandClick("miVFileInfo");
        return 0;
    };
    viewer->DSXP_CommandClick("miVFileInfo");
    // Nine texts mean that the handler ran once: a second dialog, asked for from inside the first,
    // would have added nine more.
    ASSERT_EQ(seen.size(), 9);
    EXPECT_EQ(seen[0], "File Information (" + commented + ")");
    EXPECT_EQ(seen[1], totals[0]);
    EXPECT_EQ(seen[2], mb(totals[2]));
    EXPECT_EQ(seen[3], mb(totals[5]));
    // The labels are not in the order of the dates: 1 is the modification, 2 the last access,
    // shown without a time, and 0 the creation.
    EXPECT_EQ(seen[4], localStat("%Y", commented).toString("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(seen[5], localStat("%X", commented).toString("dd/MM/yyyy"));
    const QDateTime born = localStat("%W", commented);
    // stat reports 0 for a creation time the file system does not know, and the dialog then shows
    // its placeholder.
    EXPECT_EQ(seen[6], born.toSecsSinceEpoch() > 0 ? born.toString("dd/MM/yyyy HH:mm:ss") : "00.00.0000 00:00:00");
    EXPECT_EQ(QString(seen[7]).replace("\r\n", "\n"), unzipComment(commented));
    EXPECT_EQ(seen[8], "Fetching file information...");
    EXPECT_EQ(viewer->lblStatus->text(), QString());

    // Without a comment the box is empty; the attribute boxes follow the file.
    viewer->xZip->setArchivePath(plain);
    viewer->UpdateZipContentsList();
    // Built directly, without the command, so the dialog can be examined after its constructor has
    // filled it and without a handler.
    frmFileInfo info(viewer, *viewer->xZip, viewer->m_ZipComment);
    EXPECT_EQ(info.txComment->toPlainText(), QString());
    EXPECT_EQ(info.lblFiles->text(), "1");
    EXPECT_FALSE(info.Attributes[0]->isChecked()) << "Hidden";
    EXPECT_FALSE(info.Attributes[4]->isChecked()) << "Temporary";
    EXPECT_FALSE(info.Attributes[6]->isChecked()) << "Compressed";

    // A missing archive: no boxes but Normal, the placeholders, the engine's error.
    viewer->xZip->setArchivePath(path("gone.zip"));
    messages.clear();
    frmFileInfo missing(viewer, *viewer->xZip, QString());
    // The dialog is still built when the engine fails: one message box, the designed caption
    // "Files" in place of a number, and box 5, Normal, as the only one ticked.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).startsWith("Unsuccessful. Error #"));
    EXPECT_EQ(missing.lblFiles->text(), "Files");
    EXPECT_EQ(missing.lbldate[1]->text(), "00.00.0000 00:00:00");
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(missing.Attributes[k]->isChecked(), k == 5) << k;
}

// An archive handed over while File Info is shown: the dialog tells of the new archive
// once it is listed, and closes when the new one cannot be read.
TEST_F(ViewerTest, FileInformationFollowsTheNextListing)
{
    const QString tree = path(QStringLiteral("follow"));
    writeListedFile(tree + "/a.txt", "a");
    writeListedFile(tree + "/b.txt", "bb");
    const QString commented = path(QStringLiteral("commented.zip"));
    const QString plain = path(QStringLiteral("plain.zip"));
    const QString broken = path(QStringLiteral("broken.zip"));
    ASSERT_EQ(runTool("zip", {"-q", commented, "a.txt", "b.txt"}, tree).exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-qz", commented}, tree, "Old comment\n").exitCode, 0);
    ASSERT_EQ(runTool("zip", {"-q", plain, "a.txt"}, tree).exitCode, 0);
    writeListedFile(broken, "no zip at all");

    const struct
    {
        const char *next;
        bool stays;
    } cases[] = {{"plain.zip", true}, {"broken.zip", false}};
    // Both passes start with the commented archive and hand over another one while the dialog is
    // up: a readable one, which the dialog must follow, and a broken one, which must close it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.next);
        const QString next = path(QLatin1String(c.next));
        frmList *viewer = open(commented);
        bool visible = false;
        QStringList seen;
        onDialog = [&](QDialog &dialog) {
            auto *shown = qobject_cast<frmFileInfo *>(&dialog);
            if (!shown)
                return 0;
            frmFileInfo &info = *shown;
            dialog.show();
            EXPECT_EQ(info.lblFiles->text(), "2");
            // A second start hands the next archive over to the viewer.
            ArchiveViewerLink::Open(nullptr, next, false);
            // Read straight after the hand-over, before the handler hides the dialog itself; later
            // it would be false in both cases.
            visible = dialog.isVisible();
            seen << info.windowTitle() << info.lblFilename->text() << info.lblFiles->text()
                 << info.txComment->toPlainText();
            dialog.hide();
            return 0;
        };
        viewer->DSXP_CommandClick("miVFileInfo");
        // The handler refers to locals of this pass and must not outlive them.
        onDialog = {};
        ASSERT_EQ(seen.size(), 4);
        EXPECT_EQ(visible, c.stays);
        if (c.stays) {
            EXPECT_EQ(seen[0], "File Information (" + next + ")");
            EXPECT_EQ(seen[1], next);
            EXPECT_EQ(seen[2], "1");
            EXPECT_EQ(seen[3], QString()) << "the old archive's comment is gone";
            EXPECT_EQ(columnTexts(*viewer->lstMain, Name), QStringList{"a.txt"});
            EXPECT_EQ(viewer->lblStatus->text(), next + " opened.");
        } else {
            EXPECT_EQ(viewer->windowTitle(), "Pendrel - Backup Viewer (No File)");
            EXPECT_EQ(viewer->lblStatus->text(), "Could not read " + next + ": it is not a zip file.");
        }
        // Closed, the dialog opens again.
        int shown = 0;
        // Counts how often the dialog opens. A busy or "already shown" state left over from the
        // interrupted dialog would keep the count at 0.
        onDialog = [&](QDialog &) { return ++shown, 0; };
        viewer->DSXP_CommandClick("miVFileInfo");
        EXPECT_EQ(shown, 1);
        onDialog = {};
        messages.clear();
    }
}

// An archive's name is chosen by its maker: File Info shows it, and its tool tip, as it is.
TEST_F(ViewerTest, FileInformationShowsTheArchivesNameAsItIs)
{
    writeListedFile(path("named/a.txt"), "a");
    // Qt's labels and tool tips take a text that looks like markup for rich text. Shown so, these
    // names would lose their tags, hide the rest of the path behind a comment or turn into a link.
    for (const char *name : {"<b>X<img src=x>.zip", "a.txt<!--.zip", "<a href=\"http:evil.example\">link.zip"}) {
        SCOPED_TRACE(name);
        const QString archive = path(QString::fromUtf8(name));
        // The name reaches zip as an argument of its own with no shell in between, so its brackets
        // and quotes need no escaping.
        ASSERT_EQ(runTool("zip", {"-q", archive, "a.txt"}, path("named")).exitCode, 0);
        frmList *viewer = open(archive);
        ShownLabel label, tip, oneLine;
        onDialog = [&](QDialog &dialog) {
            auto *info = qobject_cast<frmFileInfo *>(&dialog);
            if (!info)
                return 0;
            dialog.show();
            label = shownBy(*info->lblFilename);
            const QPoint at = info->lblFilename->rect().center();
            tip = shownToolTip(*info->lblFilename, at);
            // A tip that surely fits on one line, shown at the same place, gives the height
            // against which the long tip is measured.
            QToolTip::showText(info->lblFilename->mapToGlobal(at), "Full Filename", info->lblFilename);
            oneLine = shownToolTip();
            dialog.hide();
            return 0;
        };
        viewer->DSXP_CommandClick("miVFileInfo");
        onDialog = {};
        EXPECT_EQ(label.text, archive);
        EXPECT_EQ(tip.text, "Full Filename: " + archive);
        EXPECT_FALSE(label.link || tip.link);
        // A tip as wide as a screen wraps (a long folder of temporary files); one that fits
        // does not.
        if (!PlainTip::of(tip.text).contains(QStringLiteral("pre-wrap")))
            EXPECT_EQ(tip.size.height(), oneLine.size.height()) << "the path is never wrapped at its separators";
    }
}

// The dialog's captions are drawn whole in their designed places, in the classic dialog
// font; the file name stands out in bold.
TEST_F(ViewerTest, FileInformationCaptionsFitTheirPlaces)
{
    const QString plain = path(QStringLiteral("plain.zip"));
    writeListedFile(path("one/a.txt"), "a");
    ASSERT_EQ(runTool("zip", {"-q", plain, "a.txt"}, path("one")).exitCode, 0);
    frmList *viewer = open(plain);
    frmFileInfo info(viewer, *viewer->xZip, QString());
    // The places were designed for this font size, so the widths measured below hold for 8 points.
    EXPECT_DOUBLE_EQ(info.font().pointSizeF(), 8);
    EXPECT_TRUE(info.lblFilename->font().bold());
    int captions = 0;
    for (const QLabel *label : info.findChildren<QLabel *>()) {
        // The right-aligned labels are the captions; the others show values of the file, whose
        // length the design cannot know.
        if (!(label->alignment() & Qt::AlignRight))
            continue;
        ++captions;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->objectName().toStdString();
    }
    // Guards the loop: were the captions aligned another way, it would pass over them without a
    // single check.
    EXPECT_EQ(captions, 8);
}

// A listing of 100,000 entries, bounded in the processor time it takes (other processes
// on the machine stretch its wall time, not that).
TEST_F(ViewerTest, HundredThousandEntries)
{
    const QString archive = path(QStringLiteral("many.zip"));
    ASSERT_EQ(runTool(TestEnvironment::python(),
                      {"-c", "import zipfile,sys\n"
                             "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                             "  for i in range(100000): z.writestr('d%d/f%06d.txt'%(i%50,i), 'x'*(i%97))\n",
                       archive})
                  .exitCode,
              0);
    // Sorting by size is switched on beforehand, so the measured time includes the sort as well as
    // the listing.
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "ViewSortKey", "3");
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, "ViewSortOrder", "True");
    // User and system time of this process together, in milliseconds. RUSAGE_SELF leaves out child
    // processes, so the Python run that made the archive does not count.
    const auto cpuMilliseconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    QElapsedTimer timer;
    timer.start();
    // Taken before the engine's own listing, so the bound covers two listings and one sort. The
    // wall time is printed separately for the two, as restart() sets the timer back in between.
    const qint64 cpuBefore = cpuMilliseconds();
    ZipEngine engine;
    engine.setArchivePath(archive);
    engine.ListArchive();
    std::cout << "the engine alone lists them in " << timer.restart() << " ms\n";
    frmList *viewer = open(archive);
    const qint64 cpu = cpuMilliseconds() - cpuBefore;
    std::cout << "100000 entries listed (twice) and sorted by size in " << timer.elapsed() << " ms, " << cpu
              << " ms of processor time\n";
    EXPECT_EQ(viewer->lstMain->rowCount(), 100000);
    // The sanitizers check every memory access: the bound is about our code without them.
    EXPECT_LT(cpu, TestEnvironment::Sanitized ? 120000 : 10000);
}

// "&Close", the window manager's close box and Escape close the file information with the
// closing animation towards the viewer.
TEST_F(ViewerTest, FileInformationClosesWithTheAnimationTowardsTheViewer)
{
    const QString plain = path(QStringLiteral("plain.zip"));
    writeListedFile(path("one/a.txt"), "a");
    ASSERT_EQ(runTool("zip", {"-q", plain, "a.txt"}, path("one")).exitCode, 0);
    frmList *viewer = open(plain);
    for (const char *way : {"Close", "close box", "Escape"}) {
        SCOPED_TRACE(way);
        // Pairs of start and end rectangle, one for each animation reported for the dialog.
        QList<QPair<QRect, QRect>> animated;
        bool closed = false;
        onDialog = [&](QDialog &dialog) {
            auto *info = qobject_cast<frmFileInfo *>(&dialog);
            if (!info)
                return 0;
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            // Set after the dialog is on the screen, so an animation at its opening is not
            // recorded. Animations of other windows are passed over.
            TestAnimatedRects::setHandler([&](QWidget *window, const QRect &from, const QRect &to) {
                if (window == info)
                    animated.append({from, to});
            });
            // Taken before closing, while the window still has its frame on the screen; the
            // animation must start from exactly this rectangle.
            const QRect shown = info->frameGeometry();
            // Three ways to the same end: a click on the button, a close of the native window, as
            // the window manager's close box brings it, and the Escape key. Exactly one animation
            // must follow in each case, ending at the viewer's frame.
            if (QByteArray(way) == "Close")
                QTest::mouseClick(info->cmdOK, Qt::LeftButton);
            else if (QByteArray(way) == "close box")
                info->windowHandle()->close();
            else
                QTest::keyClick(info, Qt::Key_Escape);
            // The handler refers to the list and the dialog of this pass, so it is taken away
            // before they go.
            TestAnimatedRects::setHandler({});
            closed = !dialog.isVisible();
            EXPECT_EQ(animated, (QList<QPair<QRect, QRect>>{{shown, viewer->frameGeometry()}}));
            return 0;
        };
        viewer->DSXP_CommandClick("miVFileInfo");
        EXPECT_TRUE(closed);
    }
    onDialog = {};
}

} // namespace
