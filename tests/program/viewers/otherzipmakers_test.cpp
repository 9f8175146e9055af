#include "vieweroperations.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testenvironment.h"

#include <QRegularExpression>

// Archives that other zip tools write, made here, as a user opens them in the viewer:
// Test gives unzip's and 7-Zip's verdict, Restore writes what `7z x` writes.

using namespace ZipTestTools;

namespace {

struct Maker
{
    const char *name;
    // Run in the source tree; %1 is the archive, %2 Python.
    const char *command;
};

const Maker Makers[] = {
    {"zip", "zip -q -r %1 ."},
    {"zip -fz", "zip -q -r -fz %1 ."},
    {"zip to a pipe", "zip -q -r - . | cat > %1"},
    {"zip -0", "zip -q -r -0 %1 ."},
    {"7z deflate", "7z a -tzip -bd -bso0 %1 ."},
    {"7z copy", "7z a -tzip -mm=Copy -bd -bso0 %1 ."},
    {"7z bzip2", "7z a -tzip -mm=BZip2 -bd -bso0 %1 ."},
    {"python deflated", "%2 -c \"import os, sys, zipfile\n"
                        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                        "for d, dirs, files in os.walk('.'):\n"
                        "    for n in sorted(dirs): z.write(os.path.join(d, n))\n"
                        "    for n in sorted(files): z.write(os.path.join(d, n))\n"
                        "z.writestr('\\u00fcber/na\\u00efve.txt', 'utf-8 name')\n"
                        "z.close()\" %1"},
    {"python stored", "%2 -c \"import os, sys, zipfile\n"
                      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                      "for d, dirs, files in os.walk('.'):\n"
                      "    for n in sorted(files): z.write(os.path.join(d, n))\n"
                      "z.close()\" %1"},
};

} // namespace

TEST_F(ViewerOperations, ArchivesOfOtherToolsTestAndRestoreAsTheirToolsDo)
{
    writeTree(src);
    // A larger file and folders: a deep one and an empty one.
    writeFile(src + "/docs/sub/deep/f.txt", sampleText(4000, 7));
    QDir(src).mkpath("empty-folder");
    for (const Maker &maker : Makers) {
        SCOPED_TRACE(maker.name);
        const QString stem = QString::fromLatin1(maker.name).replace(QRegularExpression("[^a-z0-9]+"), "-");
        const QString archive = dir.filePath(stem + ".zip");
        const QString line = QString::fromLatin1(maker.command).replace("%1", archive).replace("%2", TestEnvironment::python());
        const ZipTestTools::Run made = run("sh", {"-c", line}, src);
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        open(archive);

        // Test: the verdict of unzip -t and of 7z t, with every entry tested.
        ASSERT_TRUE(unzipTests(archive));
        ASSERT_TRUE(sevenZipTests(archive));
        keepResults();
        command("miATest");
        ASSERT_FALSE(results.isEmpty());
        EXPECT_EQ(results.last(), "Testing completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();

        // Restore All: the same files, byte for byte, as 7z x writes.
        const QString oracle = dir.filePath(stem + "-7z");
        ASSERT_EQ(run("7z", {"x", "-bd", "-bso0", "-o" + oracle, archive}).exitCode, 0);
        const QString out = dir.filePath(stem + "-out");
        restore(out);
        EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0)) << results.join('\n').toStdString();
        EXPECT_EQ(pathsBelow(out), pathsBelow(oracle));
        const ZipTestTools::Run diff = run("diff", {"-r", oracle, out});
        EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();
    }
}

// Names as the archive holds them: the backslashes of names made on Unix stay in the
// names (as 7-Zip restores them), those of names made on Windows separate folders; the
// list, the results and the files written say the same.
TEST_F(ViewerOperations, BackslashesAreRestoredAsTheSystemThatMadeThemMeantThem)
{
    writeFile(src + "/x\\y", "the file x\\y\n");
    writeFile(src + "/x/y", "the file y in the folder x\n");
    writeFile(src + "/a\\b.txt", "a backslash\n");
    writeFile(src + "/dir\\bs/inside.txt", "in the folder dir\\bs\n");
    const QString unix = dir.filePath("unix.zip");
    ASSERT_EQ(run("zip", {"-q", "-r", unix, "."}, src).exitCode, 0);
    open(unix);
    for (const char *entry : {"x\\y", "x/y", "a\\b.txt", "dir\\bs/inside.txt"})
        EXPECT_GE(EntryRows::find(*viewer->lstMain, entry), 0) << entry;
    const QString oracle = dir.filePath("unix-7z");
    ASSERT_EQ(run("7z", {"x", "-bd", "-bso0", "-o" + oracle, unix}).exitCode, 0);
    const QString out = dir.filePath("unix-out");
    restore(out);
    EXPECT_TRUE(script.boxes.isEmpty()) << script.boxes.value(0).text.toStdString(); // no file met another
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0));
    for (const char *file : {"x\\y", "x/y", "a\\b.txt", "dir\\bs/inside.txt"})
        EXPECT_TRUE(results.contains(QStringLiteral("Unzipping ") + file)) << file;
    const ZipTestTools::Run diff = run("diff", {"-r", oracle, out});
    EXPECT_EQ(diff.exitCode, 0) << diff.output.toStdString();

    const QString windows = dir.filePath("windows.zip");
    const ZipTestTools::Run made = run(TestEnvironment::python(),
                                       {"-c", "import sys, zipfile\n"
                                              "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                              "    for name in ('docs\\\\report.txt', 'docs\\\\old\\\\notes.txt'):\n"
                                              "        i = zipfile.ZipInfo(name)\n"
                                              "        i.create_system = 0\n"
                                              "        z.writestr(i, name.encode())\n",
                                        windows});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    open(windows);
    EXPECT_GE(EntryRows::find(*viewer->lstMain, "docs/old/notes.txt"), 0);
    const QString fromWindows = dir.filePath("windows-out");
    restore(fromWindows);
    EXPECT_EQ(results.last(), "Unzipping completed: " + ZipEngine::CodeText(0, 0));
    EXPECT_TRUE(results.contains("Unzipping docs/old/notes.txt")) << results.join('\n').toStdString();
    EXPECT_EQ(pathsBelow(fromWindows), QStringList({"docs/old/notes.txt", "docs/report.txt"}));
    EXPECT_EQ(readFile(fromWindows + "/docs/old/notes.txt"), "docs\\old\\notes.txt");
}
