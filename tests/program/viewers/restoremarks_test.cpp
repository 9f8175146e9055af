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

// An entry of an archive made for a test: a file holding `data`, or a link to it.
struct MadeEntry
{
    QByteArray name; // "\x01" stands for a NUL, put into the archive's bytes after
    bool link;
    QByteArray data;
};

// Writes the entries, in their order, into a new archive made on Unix (files 0644).
void makeArchive(const QString &archive, const QList<MadeEntry> &entries)
{
    QStringList arguments{"-c",
                          "import sys, zipfile\n"
                          "nuls = []\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    for at in range(2, len(sys.argv), 3):\n"
                          "        name = sys.argv[at]\n"
                          "        info = zipfile.ZipInfo(name.replace('\\x01', 'Z'))\n"
                          "        if '\\x01' in name:\n"
                          "            nuls.append((info.filename.encode(), name.replace('\\x01', '\\x00').encode()))\n"
                          "        info.create_system = 3\n"
                          "        info.external_attr = (0o120777 if sys.argv[at + 1] == 'l' else 0o100644) << 16\n"
                          "        z.writestr(info, sys.argv[at + 2])\n"
                          "data = open(sys.argv[1], 'rb').read()\n"
                          "for made, meant in nuls:\n"
                          "    data = data.replace(made, meant)\n"
                          "open(sys.argv[1], 'wb').write(data)\n",
                          archive};
    for (const MadeEntry &entry : entries)
        arguments << QString::fromLatin1(entry.name) << (entry.link ? "l" : "f") << QString::fromLatin1(entry.data);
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
        {{"ok.txt", false, "sound\n"}, "", "ok.txt", 0},
        {{"lnk", true, "elsewhere"}, "", "lnk  (symbolic link)", 0},
        {{"lnk/through.txt", false, "through\n"}, "lnk", "through.txt  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"lnk/deeper/more.txt", false, "deeper\n"}, "lnk/deeper", "more.txt  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"sub/../lnk/back.txt", false, "back\n"}, "sub/../lnk", "back.txt  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"lnkbeside.txt", false, "beside\n"}, "", "lnkbeside.txt", 0},
        {{"sub/twice", true, "a"}, "sub", "twice  (symbolic link)", 0},
        {{"sub/twice", false, "at the link's place\n"}, "sub", "twice  (through a symbolic link)", ZipResult::WarnThroughLink},
        {{"long/" + longPart, false, "long\n"}, "long", longPart + "  (too long for the file system)", ZipResult::WarnNameTooLong},
        {{deepFolder + "/deep.txt", false, "deep\n"}, deepFolder, "deep.txt  (too long for the file system)", ZipResult::WarnNameTooLong},
        {{"../up.txt", false, "up\n"}, "..", "up.txt  (climbs out of the folder)", ZipResult::WarnUnsafeName},
        {{"/abs.txt", false, "absolute\n"}, "/", "abs.txt  (absolute path)", ZipResult::WarnUnsafeName},
        {{"nul\x01name.txt", false, "nul\n"}, "", "nul\\u0000name.txt  (holds a NUL character)", ZipResult::WarnNameWithNul},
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
        const char *name;
        int system;
        quint32 external;
        const char *attributes;
    } cases[] = {
        {"pipe", 3, 0010644u << 16, "------- prw-r--r--"},
        {"chardevice", 3, 0020600u << 16, "------- crw-------"},
        {"blockdevice", 3, 0060660u << 16, "------- brw-rw----"},
        {"socket", 3, 0140755u << 16, "------- srwxr-xr-x"},
        {"setuid", 3, 0104755u << 16, "------- -rwsr-xr-x"},
        {"setuid-unrunnable", 3, 0104644u << 16, "------- -rwSr--r--"},
        {"setgid", 3, 0102755u << 16, "------- -rwxr-sr-x"},
        {"setgid-unrunnable", 3, 0102640u << 16, "------- -rw-r-S---"},
        {"sticky", 3, 0101777u << 16, "------- -rwxrwxrwt"},
        {"sticky-unrunnable", 3, 0101666u << 16, "------- -rw-rw-rwT"},
        {"readonly", 3, 0100444u << 16 | 0x20, "A---R-- -r--r--r--"},
        {"modeonly", 3, 0000640u << 16, "------- -rw-r-----"},
        {"link", 3, 0120777u << 16, "------- lrwxrwxrwx"},
        {"dos.txt", 0, 0x21, "A---R--"},
    };
    QStringList arguments{"-c",
                          "import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    for at in range(2, len(sys.argv), 3):\n"
                          "        info = zipfile.ZipInfo(sys.argv[at])\n"
                          "        info.create_system = int(sys.argv[at + 1])\n"
                          "        info.external_attr = int(sys.argv[at + 2])\n"
                          "        z.writestr(info, 'x')\n",
                          dir.filePath("kinds.zip")};
    QStringList expected;
    for (const auto &c : cases) {
        arguments << c.name << QString::number(c.system) << QString::number(c.external);
        expected << QString(" | ") + c.attributes;
    }
    const ZipTestTools::Run made = ZipTestTools::run(TestEnvironment::python(), arguments);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    open(dir.filePath("kinds.zip"));
    EXPECT_EQ(shownEntries(*viewer->lstMain, ListedEntries::AttributesColumn), expected);
}
