#include "vieweroperations.h"
#include "tests/platform/zip/ziptesttools.h"
#include "tests/testmain/testenvironment.h"

#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/viewers/frmlist.h"
#include "program/viewers/listedentries.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The external attributes of an entry made on Unix with that mode.
constexpr quint32 UnixMode(quint32 mode)
{
    return mode << 16;
}

// An entry of an archive made for a test: by default a file made on Unix (0644); a link
// holds its target.
struct MadeEntry
{
    QByteArray name; // "\x01" stands for a NUL, put into the archive's bytes after
    QByteArray data;
    quint32 external = UnixMode(0100644);
    int system = 3; // Unix; 0 for MS-DOS
};

MadeEntry linkTo(const QByteArray &name, const QByteArray &target)
{
    return {name, target, UnixMode(0120777)};
}

// Writes the entries, in their order, into a new archive.
void makeArchive(const QString &archive, const QList<MadeEntry> &entries)
{
    QStringList arguments{"-c",
                          "import sys, zipfile\n"
                          "nuls = []\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    for at in range(2, len(sys.argv), 4):\n"
                          "        name = sys.argv[at]\n"
                          "        info = zipfile.ZipInfo(name.replace('\\x01', 'Z'))\n"
                          "        if '\\x01' in name:\n"
                          "            nuls.append((info.filename.encode(), name.replace('\\x01', '\\x00').encode()))\n"
                          "        info.external_attr = int(sys.argv[at + 2])\n"
                          "        info.create_system = int(sys.argv[at + 3])\n"
                          "        z.writestr(info, sys.argv[at + 1])\n"
                          "data = open(sys.argv[1], 'rb').read()\n"
                          "for made, meant in nuls:\n"
                          "    data = data.replace(made, meant)\n"
                          "open(sys.argv[1], 'wb').write(data)\n",
                          archive};
    for (const MadeEntry &entry : entries)
        arguments << QString::fromLatin1(entry.name) << QString::fromLatin1(entry.data) << QString::number(entry.external)
                  << QString::number(entry.system);
    const ZipTestTools::Run made = ZipTestTools::run(TestEnvironment::python(), arguments);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
}

// The rows of the viewer's list by their folder (the Path cell) and name cell.
QStringList shownEntries(const ListedEntriesView &list, int column = ListedEntries::NameColumn)
{
    QStringList shown;
    for (int row = 0; row < list.rowCount(); ++row)
        shown << list.cellText(row, ListedEntries::FolderColumn) + " | " + list.cellText(row, column);
    return shown;
}

} // namespace

// The viewer marks every entry a restore refuses with the restore's reason, and no
// other: a name from the root or climbing out, one holding a NUL, one too long for the
// file system (a part, or the whole path), and an entry at or below the place of a link
// an earlier entry makes (after resolving its ".."). A name that only starts like a
// link's is restored.
TEST_F(ViewerOperations, EveryEntryARestoreRefusesIsMarkedWithItsReason)
{
    const QByteArray longPart = QByteArray(300, 'n') + ".txt";
    QByteArray deepFolder;
    for (int i = 0; i < 21; ++i)
        deepFolder += (i ? "/" : "") + QByteArray(200, char('a' + i));
    struct Case
    {
        MadeEntry entry;
        QByteArray folder; // the Path cell
        QByteArray shown; // the Name cell
        int refusal; // the restore's warning, 0 when it restores the entry
    };
    const QList<Case> cases{
        {{"ok.txt", "sound\n"}, "", "ok.txt", 0},
        {linkTo("lnk", "elsewhere"), "", "lnk  (symbolic link)", 0},
        {{"lnk/through.txt", "through\n"}, "lnk", "through.txt  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"lnk/deeper/more.txt", "deeper\n"}, "lnk/deeper", "more.txt  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"sub/../lnk/back.txt", "back\n"}, "sub/../lnk", "back.txt  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"lnkbeside.txt", "beside\n"}, "", "lnkbeside.txt", 0},
        {linkTo("sub/twice", "a"), "sub", "twice  (symbolic link)", 0},
        {{"sub/twice", "at the link's place\n"}, "sub", "twice  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"long/" + longPart, "long\n"}, "long", longPart + "  (too long for the file system)", ZipResult::WarnNameTooLong},
        {{deepFolder + "/deep.txt", "deep\n"}, deepFolder, "deep.txt  (too long for the file system)", ZipResult::WarnNameTooLong},
        {{"../up.txt", "up\n"}, "..", "up.txt  (climbs out of the folder)", ZipResult::WarnUnsafeName},
        {{"/abs.txt", "absolute\n"}, "/", "abs.txt  (absolute path)", ZipResult::WarnUnsafeName},
        {{"nul\x01name.txt", "nul\n"}, "", "nul\\u0000name.txt  (holds a NUL character)", ZipResult::WarnNameWithNul},
    };
    QList<MadeEntry> entries;
    for (const Case &c : cases)
        entries << c.entry;
    const QString archive = dir.filePath("marks.zip");
    makeArchive(archive, entries);
    open(archive);

    QStringList expected;
    for (const Case &c : cases)
        expected << QString::fromUtf8(c.folder) + " | " + QString::fromUtf8(c.shown);
    EXPECT_EQ(shownEntries(*viewer->lstMain), expected);

    // A restore of every entry refuses exactly those, for those reasons.
    const QString target = dir.filePath("restored");
    restore(target);
    QStringList warned = results.filter(QRegularExpression("^Warning: "));
    for (const Case &c : cases) {
        if (!c.refusal)
            continue;
        QString name = QString::fromUtf8(c.entry.name);
        name.replace(QChar(1), QChar(QChar::ReplacementCharacter));
        const QString line = "Warning: " + name + ": " + ZipEngine::CodeText(1, c.refusal);
        EXPECT_EQ(warned.removeAll(line), 1) << line.left(120).toStdString();
    }
    EXPECT_TRUE(warned.isEmpty()) << warned.join('\n').toStdString();
    EXPECT_EQ(ZipTestTools::readFile(target + "/ok.txt"), "sound\n");
    EXPECT_EQ(ZipTestTools::readFile(target + "/lnkbeside.txt"), "beside\n");
    EXPECT_EQ(QFileInfo(target + "/lnk").symLinkTarget(), target + "/elsewhere");
    EXPECT_EQ(QFileInfo(target + "/sub/twice").symLinkTarget(), target + "/sub/a");
    EXPECT_EQ(pathsBelow(target), QStringList({"lnk", "lnkbeside.txt", "ok.txt", "sub/twice"}));
}

// The Attributes cell shows the seven attribute letters, and after them an entry's
// type and mode as `ls -l` writes them where the archive keeps them (made on Unix): a
// pipe, a device or a socket is told from a file, set-user-ID, set-group-ID and the
// sticky bit show with or without the run bit beneath them.
TEST_F(ViewerOperations, AttributesShowTheKindAndModeOfEachEntry)
{
    const struct
    {
        MadeEntry entry;
        const char *attributes;
    } cases[] = {
        {{"pipe", "x", UnixMode(0010644)}, "------- prw-r--r--"},
        {{"chardevice", "x", UnixMode(0020600)}, "------- crw-------"},
        {{"blockdevice", "x", UnixMode(0060660)}, "------- brw-rw----"},
        {{"socket", "x", UnixMode(0140755)}, "------- srwxr-xr-x"},
        {{"setuid", "x", UnixMode(0104755)}, "------- -rwsr-xr-x"},
        {{"setuid-unrunnable", "x", UnixMode(0104644)}, "------- -rwSr--r--"},
        {{"setgid", "x", UnixMode(0102755)}, "------- -rwxr-sr-x"},
        {{"setgid-unrunnable", "x", UnixMode(0102640)}, "------- -rw-r-S---"},
        {{"sticky", "x", UnixMode(0101777)}, "------- -rwxrwxrwt"},
        {{"sticky-unrunnable", "x", UnixMode(0101666)}, "------- -rw-rw-rwT"},
        {{"readonly", "x", UnixMode(0100444) | 0x20}, "A---R-- -r--r--r--"},
        {{"modeonly", "x", UnixMode(0000640)}, "------- -rw-r-----"},
        {linkTo("link", "x"), "------- lrwxrwxrwx"},
        {{"dos.txt", "x", 0x21, 0}, "A---R--"},
    };
    QList<MadeEntry> entries;
    QStringList expected;
    for (const auto &c : cases) {
        entries << c.entry;
        expected << QString(" | ") + c.attributes;
    }
    makeArchive(dir.filePath("kinds.zip"), entries);
    open(dir.filePath("kinds.zip"));
    EXPECT_EQ(shownEntries(*viewer->lstMain, ListedEntries::AttributesColumn), expected);
}
