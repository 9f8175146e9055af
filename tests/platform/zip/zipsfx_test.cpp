#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipselfextractor.h"
#include "platform/zip/zipsettings.h"
#include "tests/testmain/swappinguser.h"
#include "tests/testmain/testenvironment.h"
#include "ziptesttools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipTestTools;

namespace {

const QString SfxPassword = QStringLiteral("Zq9 sécret");
const QString AsciiPassword = QStringLiteral("Zq9 secret"); // 7-Zip takes no other for zip archives

struct StubOptions
{
    QString workingDir;
    QByteArray input; // empty: standard input from /dev/null
    bool ownSession = false; // started with setsid: no controlling terminal at all
    QStringList environment; // NAME=VALUE added; DISPLAY and WAYLAND_DISPLAY are removed
};

// Started in a session of its own (setsid): no controlling terminal at all.
StubOptions detached(const QString &workingDir = {})
{
    StubOptions options;
    options.workingDir = workingDir;
    options.ownSession = true;
    return options;
}

// Runs a program on a terminal of its own (through `script`), typing each reply once
// its prompt has appeared; the output is what the terminal showed.
ZipTestTools::Run onTerminal(const QString &program, const QString &workingDir, const QList<std::pair<QString, QByteArray>> &steps)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral("script"), {QStringLiteral("-qec"), u'\'' + program + u'\'', QStringLiteral("/dev/null")});
    QByteArray shown;
    for (const auto &[prompt, reply] : steps) {
        while (!shown.contains(prompt.toUtf8()) && process.waitForReadyRead(20000))
            shown += process.readAll();
        process.write(reply);
    }
    process.waitForFinished(60000);
    shown += process.readAll();
    ZipTestTools::Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(shown);
    return result;
}

// Runs a self-extracting archive as a file manager would: without a terminal and,
// unless given one, without a display.
ZipTestTools::Run runStub(const QString &program, const QStringList &args, const StubOptions &options = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const QString &pair : options.environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    process.setProcessEnvironment(env);
    if (!options.workingDir.isEmpty())
        process.setWorkingDirectory(options.workingDir);
    if (options.input.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());
    if (options.ownSession)
        process.start(QStringLiteral("setsid"), QStringList{QStringLiteral("-w"), program} + args);
    else
        process.start(program, args);
    if (!options.input.isEmpty()) {
        process.write(options.input);
        process.closeWriteChannel();
    }
    process.waitForFinished(60000);
    ZipTestTools::Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// A small tree: compressible text, incompressible bytes, a file below 20 bytes (AES
// entries that small carry no CRC), an empty file and an empty folder.
class ZipSfxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writeFile(tree(QStringLiteral("a.txt")), sampleText(2000, 1));
        writeFile(tree(QStringLiteral("sub/b.bin")), noise(120000, 2));
        writeFile(tree(QStringLiteral("sub/small.txt")), "tiny");
        writeFile(tree(QStringLiteral("sub/empty.txt")), {});
        QDir(m_dir.path()).mkpath(QStringLiteral("tree/emptydir"));
        QDir(m_dir.path()).mkpath(QStringLiteral("out"));
    }

    QString tree(const QString &name = {}) const
    {
        return m_dir.filePath(name.isEmpty() ? QStringLiteral("tree") : QStringLiteral("tree/") + name);
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A self-extracting archive of the tree written by the engine (entries without
    // their folders).
    QString engineArchive(const QString &password = {}, int method = ZipSettings::EncryptionAes256,
                          const QString &defaultFolder = {})
    {
        const QString archive = path(QStringLiteral("out/setup.exe"));
        QFile::remove(archive);
        ZipEngine engine;
        engine.setSelfExtractorModule(QStringLiteral(PENDREL_SFX_MODULE));
        engine.setSelfExtractorString(1, QStringLiteral("Pendrel Self Extracting File "));
        engine.setSelfExtractorMessage(3, QStringLiteral("This program will extract some files onto your machine. "));
        engine.setSelfExtractorMessage(0, QStringLiteral("Files successfully extracted. "));
        engine.setSelfExtractorDefaultFolder(defaultFolder);
        engine.setPassword(password);
        engine.setEncryptionMethod(method);
        engine.setRecurseSubfolders(true);
        engine.setStorePaths(true);
        engine.AddFileSpec(tree());
        engine.setArchivePath(archive);
        EXPECT_EQ(engine.StartZip(), ZipResult::Success);
        return archive;
    }

    // The extractor and a block of texts put in front of an archive made by another
    // tool, its offsets left as they were.
    QString inFrontOf(const QString &zip, const ZipSelfExtractor::Texts &texts = {})
    {
        const QString program = path(QStringLiteral("out/foreign.exe"));
        writeFile(program, readFile(QStringLiteral(PENDREL_SFX_MODULE)) + ZipSelfExtractor::block(texts) + readFile(zip));
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        return program;
    }

    // Whether `folder` holds the tree exactly (the engine stores its full path).
    bool holdsTree(const QString &folder, bool fullPath = true)
    {
        const ZipTestTools::Run diff = run(QStringLiteral("diff"), {QStringLiteral("-r"), tree(), fullPath ? folder + tree() : folder});
        return diff.exitCode == 0 && diff.output.isEmpty();
    }

    static bool isEmptyFolder(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    }

    QTemporaryDir m_dir;
};

// AES (AE-1, and AE-2 for the small file) and traditional entries are extracted with
// the right password, given on the command line, in a file or on the standard input; a
// wrong one, or none where nobody can be asked, is refused clearly and nothing is
// written. Where nobody can be asked, the way offered keeps the password off the
// command line, which every user of the machine can read.
TEST_F(ZipSfxTest, EncryptedEntriesNeedTheRightPassword)
{
    for (const int method : {int(ZipSettings::EncryptionAes256), int(ZipSettings::EncryptionTraditional)}) {
        SCOPED_TRACE(method);
        const QString archive = engineArchive(SfxPassword, method);
        ASSERT_TRUE(sevenZipTests(archive, SfxPassword));

        const QString right = path(QStringLiteral("right%1").arg(method));
        const ZipTestTools::Run extracted = runStub(archive, {QStringLiteral("--target"), right, QStringLiteral("--password"), SfxPassword});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
        EXPECT_TRUE(holdsTree(right));

        const QString wrong = path(QStringLiteral("wrong%1").arg(method));
        const ZipTestTools::Run refused = runStub(archive, {QStringLiteral("--target"), wrong, QStringLiteral("--password"), QStringLiteral("Zq9")});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.output.contains(QStringLiteral("The password is wrong. Nothing was extracted."))) << refused.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(wrong));

        const ZipTestTools::Run unasked = runStub(archive, {QStringLiteral("--target"), wrong}, detached());
        EXPECT_EQ(unasked.exitCode, 1);
        EXPECT_TRUE(unasked.output.contains(QStringLiteral("--password-file FILE"))) << unasked.output.toStdString();
        EXPECT_FALSE(unasked.output.contains(QStringLiteral("--password "))) << unasked.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(wrong));

        const QString file = path(QStringLiteral("password%1.txt").arg(method));
        writeFile(file, SfxPassword.toUtf8() + "\n");
        StubOptions typed = detached();
        typed.input = SfxPassword.toUtf8() + "\r\n";
        const QList<std::pair<QString, StubOptions>> ways = {{file, detached()}, {QStringLiteral("-"), typed}};
        for (const auto &[from, options] : ways) {
            const QString target = path(QStringLiteral("from-file%1-%2").arg(method).arg(from.size()));
            const ZipTestTools::Run read = runStub(archive, {QStringLiteral("--target"), target, QStringLiteral("--password-file"), from}, options);
            EXPECT_EQ(read.exitCode, 0) << from.toStdString() << ": " << read.output.toStdString();
            EXPECT_TRUE(holdsTree(target)) << from.toStdString();
        }
        const ZipTestTools::Run missing = runStub(archive, {QStringLiteral("--target"), wrong, QStringLiteral("--password-file"), path(QStringLiteral("none.txt"))});
        EXPECT_EQ(missing.exitCode, 2);
        EXPECT_TRUE(missing.output.contains(QStringLiteral("cannot be read"))) << missing.output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(wrong));
    }
}

// 7-Zip's AES archives of every key size (their entries are AE-2: the CRC is zero and
// the authentication code is the check), in front of which the extractor was put
// without adjusting the offsets. A changed byte fails its entry, which is not written.
TEST_F(ZipSfxTest, SevenZipAesArchivesOfEveryKeySize)
{
    for (const char *strength : {"AES128", "AES192", "AES256"}) {
        SCOPED_TRACE(strength);
        const QString zip = path(QStringLiteral("out/7z-%1.zip").arg(QLatin1String(strength)));
        const ZipTestTools::Run made = run(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=") + QLatin1String(strength),
                                                    QStringLiteral("-p") + AsciiPassword, zip, QStringLiteral(".")},
                             tree());
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        const QString program = inFrontOf(zip);
        const QString target = path(QStringLiteral("x-%1").arg(QLatin1String(strength)));
        const ZipTestTools::Run extracted = runStub(program, {QStringLiteral("--target"), target, QStringLiteral("--password"), AsciiPassword});
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
        EXPECT_TRUE(holdsTree(target, false));
    }

    // b.bin's data fills the middle of the archive.
    QByteArray bytes = readFile(path(QStringLiteral("out/7z-AES256.zip")));
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    writeFile(path(QStringLiteral("out/changed.zip")), bytes);
    const QString target = path(QStringLiteral("x-changed"));
    const ZipTestTools::Run damaged = runStub(inFrontOf(path(QStringLiteral("out/changed.zip"))),
                                {QStringLiteral("--target"), target, QStringLiteral("--password"), AsciiPassword});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_TRUE(damaged.output.contains(QStringLiteral("sub/b.bin: the data is damaged"))) << damaged.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/sub/b.bin")));
    EXPECT_EQ(readFile(target + QStringLiteral("/a.txt")), readFile(tree(QStringLiteral("a.txt"))));
}

// Links are restored as links when they point inside the folder; one that points
// outside (absolute, or climbing above the folder) is not made, and is named.
TEST_F(ZipSfxTest, LinksAreMadeOnlyInsideTheFolder)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("../a.txt"), tree(QStringLiteral("sub/inside"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), tree(QStringLiteral("sub/absolute"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../outside"), tree(QStringLiteral("sub/above"))));
    const QString zip = path(QStringLiteral("out/links.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-qry"), zip, QStringLiteral(".")}, tree()).exitCode, 0);

    const QString target = path(QStringLiteral("linked"));
    const ZipTestTools::Run extracted = runStub(inFrontOf(zip), {QStringLiteral("--target"), target});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("sub/absolute: the link points outside the folder"))) << extracted.output.toStdString();
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("sub/above: the link points outside the folder")));
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("2 of ")));
    EXPECT_EQ(QFileInfo(target + QStringLiteral("/sub/inside")).symLinkTarget(), target + QStringLiteral("/a.txt"));
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/sub/absolute")).exists() || QFileInfo(target + QStringLiteral("/sub/absolute")).isSymLink());
    EXPECT_FALSE(QFileInfo(target + QStringLiteral("/sub/above")).isSymLink());
    EXPECT_EQ(readFile(target + QStringLiteral("/sub/b.bin")), readFile(tree(QStringLiteral("sub/b.bin"))));
}

// Started without a terminal and without a folder (a double click in a file manager),
// it extracts to the default folder the archive names (a relative one beside the
// archive), else to a new folder named after the archive beside it; never into the
// current folder.
TEST_F(ZipSfxTest, WithoutTerminalNeverExtractsIntoTheCurrentFolder)
{
    const struct
    {
        QString defaultFolder;
        QString expected;
    } cases[] = {
        {path(QStringLiteral("proposed")), path(QStringLiteral("proposed"))},
        {QStringLiteral("relative/dir"), path(QStringLiteral("out/relative/dir"))},
        {QString(), path(QStringLiteral("out/setup"))},
    };
    const QString current = path(QStringLiteral("current"));
    QDir().mkpath(current);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.defaultFolder.toStdString());
        const QString archive = engineArchive({}, 0, c.defaultFolder);
        const ZipTestTools::Run extracted = runStub(archive, {}, detached(current));
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
        EXPECT_TRUE(extracted.output.contains(QStringLiteral("Files successfully extracted.")));
        EXPECT_TRUE(holdsTree(c.expected));
        EXPECT_TRUE(isEmptyFolder(current));
    }
}

// The default folder is made new. What another user put at its name beforehand, a link
// to one of the user's folders or a folder of their own that all may write, is never
// used: without a terminal the next free name takes the files, on a terminal that name
// is the one proposed; either way it says where the files went. Nothing reaches the
// folder behind the link or the other's folder.
TEST_F(ZipSfxTest, TheDefaultFolderIsMadeNewWhateverSitsAtItsName)
{
    const QString archive = engineArchive();
    const QString planted = path(QStringLiteral("out/setup"));
    const QString victim = path(QStringLiteral("victim"));
    const QString taken = path(QStringLiteral("out/setup-2"));
    const struct
    {
        const char *what;
        bool link;
        bool terminal;
    } cases[] = {
        {"a link to the user's folder, no terminal", true, false},
        {"another's folder of mode 777, no terminal", false, false},
        {"a link to the user's folder, on a terminal", true, true},
        {"another's folder of mode 777, on a terminal", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &folder : {planted, victim, taken}) {
            QDir(folder).removeRecursively();
            QFile::remove(folder);
        }
        QDir().mkpath(victim);
        if (c.link) {
            ASSERT_TRUE(QFile::link(victim, planted));
        } else {
            ASSERT_TRUE(QDir().mkpath(planted));
            ASSERT_TRUE(TestEnvironment::giveToUser(planted, 65533));
            ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0777), 0);
        }
        const ZipTestTools::Run extracted = c.terminal
            ? onTerminal(archive, path(QStringLiteral("out")), {{QStringLiteral("Folder to extract to ["), "\n"}})
            : runStub(archive, {}, detached(path(QStringLiteral("out"))));
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
        if (c.terminal) {
            EXPECT_TRUE(extracted.output.contains(QStringLiteral("Folder to extract to [") + taken + u']'))
                << extracted.output.toStdString();
        }
        EXPECT_TRUE(extracted.output.contains(QStringLiteral("The files were extracted to ") + taken + u'.'))
            << extracted.output.toStdString();
        EXPECT_TRUE(holdsTree(taken));
        EXPECT_TRUE(isEmptyFolder(victim));
        EXPECT_EQ(QFileInfo(planted).isSymLink(), c.link);
        if (!c.link) {
            EXPECT_TRUE(isEmptyFolder(planted));
        }
    }
}

// Names reach the terminal as text: a name's escape sequences (which would set the
// terminal's title and colours) and its direction override are shown escaped.
TEST_F(ZipSfxTest, NamesAreShownEscapedOnTheTerminal)
{
    const QString escapes = QStringLiteral("title\x1b]0;owned\x07\x1b[31mred");
    const QString override = QStringLiteral("invoice_\u202Efdp.exe");
    QDir(tree()).removeRecursively();
    QDir().mkpath(tree());
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), tree(escapes)));
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc/passwd"), tree(override)));
    const QString zip = path(QStringLiteral("out/names.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-qry"), zip, QStringLiteral(".")}, tree()).exitCode, 0);
    const ZipTestTools::Run extracted = runStub(inFrontOf(zip), {QStringLiteral("--target"), path(QStringLiteral("names"))});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("title\\u001B]0;owned\\u0007\\u001B[31mred: the link points outside")))
        << extracted.output.toStdString();
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("invoice_\\u202Efdp.exe: the link points outside")))
        << extracted.output.toStdString();
    for (const QChar raw : {QChar(0x1b), QChar(0x07), QChar(0x202e)})
        EXPECT_FALSE(extracted.output.contains(raw)) << extracted.output.toStdString();
}

// Without a terminal but with a display, the desktop's dialog tool asks for the folder
// and the password: the texts reach it as single arguments, never through a shell,
// and a relative folder counts from the archive's folder.
TEST_F(ZipSfxTest, DialogToolAsksWithTheTextsAsTheyAre)
{
    const QString intro = QStringLiteral("Extract $(touch pwned) `touch pwned`; <b>&</b> a\\nb");
    QDir().mkpath(path(QStringLiteral("current")));
    for (const QString &tool : {QStringLiteral("zenity"), QStringLiteral("kdialog")}) {
        SCOPED_TRACE(tool.toStdString());
        const QString bin = path(QStringLiteral("bin-") + tool);
        const QString log = path(QStringLiteral("dialogs-") + tool + QStringLiteral(".log"));
        // Logs each argument on a line of its own and answers as the tool would.
        writeFile(bin + u'/' + tool, "#!/bin/sh\n"
                                     "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$LOG\"; done\n"
                                     "printf '%s\\n' '----' >> \"$LOG\"\n"
                                     "case \"$*\" in\n"
                                     "*--hide-text*|*--password*) printf '%s\\n' \"$SECRET\" ;;\n"
                                     "*--entry*|*--inputbox*) printf '%s\\n' chosen ;;\n"
                                     "esac\n");
        QFile::setPermissions(bin + u'/' + tool, QFile::permissions(bin + u'/' + tool) | QFile::ExeOwner);

        const QString zip = path(QStringLiteral("out/plain.zip"));
        QFile::remove(zip);
        ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-qr"), QStringLiteral("-P"), SfxPassword, zip, QStringLiteral(".")}, tree()).exitCode, 0);
        ZipSelfExtractor::Texts texts;
        texts.title = QStringLiteral("Title ");
        texts.introduction = intro;
        texts.success = QStringLiteral("All done. ");
        const QString program = inFrontOf(zip, texts);
        StubOptions desktop;
        desktop.workingDir = path(QStringLiteral("current"));
        desktop.environment = QStringList{QStringLiteral("DISPLAY=:77"), QStringLiteral("PATH=") + bin, QStringLiteral("LOG=") + log,
                                          QStringLiteral("SECRET=") + SfxPassword};
        const ZipTestTools::Run extracted = runStub(program, {}, desktop);
        EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
        EXPECT_TRUE(holdsTree(path(QStringLiteral("out/chosen")), false));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("current/pwned"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/pwned"))));

        const QStringList calls = QString::fromUtf8(readFile(log)).split(QStringLiteral("----\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(calls.size(), 3) << readFile(log).toStdString();
        // zenity reads backslash sequences in its texts: they are doubled for it.
        const QString shown = tool == QStringLiteral("zenity") ? QString(intro).replace(QStringLiteral("\\"), QStringLiteral("\\\\")) : intro;
        EXPECT_TRUE(calls[0].contains(shown + QStringLiteral("\n\nFolder to extract to:\n"))) << calls[0].toStdString();
        EXPECT_TRUE(calls[0].contains(QStringLiteral("\n") + path(QStringLiteral("out/foreign")) + QStringLiteral("\n")));
        EXPECT_TRUE(calls[0].contains(QStringLiteral("Title\n")));
        EXPECT_TRUE(calls[1].contains(QStringLiteral("protected by a password")));
        EXPECT_TRUE(calls[2].contains(QStringLiteral("All done.\n\nThe files were extracted to ") + path(QStringLiteral("out/chosen")) + u'.'))
            << calls[2].toStdString();
        QDir(path(QStringLiteral("out/chosen"))).removeRecursively();
    }

    // Given a folder on its command line, it runs from a script: no dialog is shown.
    StubOptions scripted;
    scripted.environment = QStringList{QStringLiteral("DISPLAY=:77"), QStringLiteral("PATH=") + path(QStringLiteral("bin-zenity")),
                                       QStringLiteral("LOG=") + path(QStringLiteral("scripted.log"))};
    const ZipTestTools::Run quiet = runStub(engineArchive(), {QStringLiteral("--target"), path(QStringLiteral("scripted"))}, scripted);
    EXPECT_EQ(quiet.exitCode, 0) << quiet.output.toStdString();
    EXPECT_TRUE(holdsTree(path(QStringLiteral("scripted"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("scripted.log"))));

    // A tool that cannot reach its display is not a refusal: the default folder is taken.
    const QString broken = path(QStringLiteral("bin-broken/zenity"));
    writeFile(broken, "#!/bin/sh\nexit 255\n");
    QFile::setPermissions(broken, QFile::permissions(broken) | QFile::ExeOwner);
    StubOptions unreachable;
    unreachable.environment = QStringList{QStringLiteral("DISPLAY=:77"), QStringLiteral("PATH=") + QFileInfo(broken).path()};
    const ZipTestTools::Run extracted = runStub(engineArchive({}, 0, path(QStringLiteral("proposed"))), {}, unreachable);
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
    EXPECT_TRUE(holdsTree(path(QStringLiteral("proposed"))));
}

// On a terminal it shows its texts and asks for the folder and the password (typed
// without echo); a wrong password is asked for again.
TEST_F(ZipSfxTest, TerminalAsksForFolderAndPassword)
{
    const QString archive = engineArchive(SfxPassword, ZipSettings::EncryptionAes256, path(QStringLiteral("proposed")));
    const QString current = path(QStringLiteral("current"));
    QDir().mkpath(current);
    const ZipTestTools::Run session = onTerminal(archive, current,
                                                 {{QStringLiteral("Folder to extract to ["), "typed\n"},
                                                  {QStringLiteral("protected by a password. Password:"), "not it\n"},
                                                  {QStringLiteral("The password is wrong. Password:"), SfxPassword.toUtf8() + '\n'}});
    EXPECT_EQ(session.exitCode, 0) << session.output.toStdString();
    for (const char *text : {"This program will extract some files onto your machine.", "Folder to extract to [", "The password is wrong.",
                             "Files successfully extracted."})
        EXPECT_TRUE(session.output.contains(QLatin1String(text))) << text << session.output.toStdString();
    EXPECT_FALSE(session.output.contains(SfxPassword));
    EXPECT_TRUE(holdsTree(current + QStringLiteral("/typed")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("proposed"))));
}

// The extractor extracts the archive of its file that the viewer lists: behind another
// backup of ours and ten newlines, a bare local header or loose local entries, the
// backup's files alone; a backup followed by more bytes than its end records are looked
// for in, every file, no damage said; a backup holding a stored zip whose own end is
// lost, what its local headers hold, never the stored zip's entries.
TEST_F(ZipSfxTest, TheExtractorExtractsTheArchiveTheViewerLists)
{
    const QString backup = path(QStringLiteral("out/backup.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-D"), backup, QStringLiteral(".")}, tree()).exitCode, 0);
    const QByteArray back = readFile(backup);
    QMap<QString, QByteArray> files = filesOf(tree());
    // Another backup of ours in front: the tree, one file changed.
    writeFile(tree(QStringLiteral("a.txt")), "another backup's a.txt");
    const QByteArray other = readFile(engineArchive());
    writeFile(tree(QStringLiteral("a.txt")), files.value(QStringLiteral("a.txt")));
    const QByteArray own = readFile(engineArchive());
    const QMap<QString, QByteArray> ownFiles = [&] {
        QMap<QString, QByteArray> full;
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            full.insert(tree(it.key()).mid(1), it.value());
        return full;
    }();
    const QByteArray module = readFile(QStringLiteral(PENDREL_SFX_MODULE));
    const QString otherZip = path(QStringLiteral("out/other.zip"));
    ASSERT_EQ(run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-j"), otherZip, tree(QStringLiteral("sub/small.txt")), tree(QStringLiteral("a.txt"))}).exitCode, 0);
    const QByteArray looseEntries = readFile(otherZip).left(readFile(otherZip).indexOf("PK\x01\x02"));
    ASSERT_FALSE(looseEntries.isEmpty());
    const QByteArray bareHeader = QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0');
    // A backup holding a zip, stored, its last 100 bytes lost.
    const QString holding = path(QStringLiteral("out/holding.zip"));
    const ZipTestTools::Run made = writeBackupHoldingAZip(holding);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString whole = path(QStringLiteral("holding"));
    ASSERT_EQ(extractOf(holding, whole).result, ZipResult::Success);
    const QMap<QString, QByteArray> held = filesOf(whole);

    const struct
    {
        const char *name;
        QByteArray bytes;
        QMap<QString, QByteArray> files;
        bool damaged;
    } cases[] = {
        {"our backup in front, ten newlines", other + QByteArray(10, '\n') + back, files, false},
        {"a bare local header", module + noise(100, 3) + bareHeader + noise(100, 4) + back, files, false},
        {"loose local entries", module + looseEntries + back, files, false},
        {"our backup, 70 KiB after it", own + QByteArray(70 << 10, '\0'), ownFiles, false},
        {"our backup holding a stored zip, cut short", (module + ZipSelfExtractor::block({}) + readFile(holding)).chopped(100), held, true},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString program = path(QStringLiteral("out/case%1.exe").arg(index));
        writeFile(program, c.bytes);
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        const QString target = path(QStringLiteral("case%1").arg(index++));
        const ZipTestTools::Run extracted = runStub(program, {QStringLiteral("--target"), target});
        const std::string expected = c.files.keys().join(u' ').toStdString();
        EXPECT_EQ(extracted.exitCode, c.damaged ? 1 : 0) << extracted.output.toStdString();
        EXPECT_EQ(filesOf(target).keys().join(u' ').toStdString(), expected);
        EXPECT_TRUE(filesOf(target) == c.files) << "a file extracted with other bytes";
        // The viewer lists the same, and Restore agrees.
        const Outcome list = operate(program, [](ZipEngine &e) { return e.ListArchive(); });
        QStringList listed = list.listed.filter(QRegularExpression(QStringLiteral("[^/]$")));
        listed.sort();
        EXPECT_EQ(listed.join(u' ').toStdString(), expected);
        const Outcome restore = extractOf(program, target + QStringLiteral("-restored"));
        EXPECT_EQ(restore.result, c.damaged ? int(ZipResult::CompletedWithErrors) : int(ZipResult::Success));
        EXPECT_EQ(filesOf(target + QStringLiteral("-restored")).keys().join(u' ').toStdString(), expected);
        EXPECT_TRUE(filesOf(target + QStringLiteral("-restored")) == c.files) << "a file restored with other bytes";
    }
}

// A readme the user chose that is a named pipe is reported as unreadable, and the
// self-extractor is made without it: the backup is never held waiting for a writer.
TEST_F(ZipSfxTest, AReadmeThatIsAPipeIsReportedNotWaitedFor)
{
    const QString readme = path(QStringLiteral("readme.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(readme).constData(), 0600), 0);
    ZipEngine engine;
    engine.setSelfExtractorModule(QStringLiteral(PENDREL_SFX_MODULE));
    engine.setSelfExtractorReadme(readme);
    engine.AddFileSpec(tree(QStringLiteral("a.txt")));
    engine.setArchivePath(path(QStringLiteral("out/setup.exe")));
    QStringList warned;
    QObject::connect(&engine, &ZipEngine::Warning,
                     [&](const QString &name, int warning) { warned << QStringLiteral("%1: %2").arg(name).arg(warning); });
    auto made = std::async(std::launch::async, [&] { return engine.StartZip(); });
    if (made.wait_for(std::chrono::minutes(3)) == std::future_status::timeout) {
        // Releases a reader held on the pipe, so that the test ends.
        const int writer = ::open(QFile::encodeName(readme).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        made.wait();
        FAIL() << "the readme's pipe held the backup";
    }
    made.get();
    EXPECT_EQ(warned, QStringList{QStringLiteral("%1: %2").arg(readme).arg(ZipResult::WarnCannotRead)});
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("out/setup.exe"))).isFile());
}

// The self-extractor reads and refuses names as Restore does: a Unicode path field names its
// entry while its CRC holds, a name made on MS-DOS is code page 437 with "\" between its
// folders, and a name too long for the file system is refused for that reason. Both give the
// same files; where some entries could not be written, the self-extractor says where the
// others went.
TEST_F(ZipSfxTest, NamesAreReadAndRefusedAsRestoreReadsAndRefusesThem)
{
    const QByteArray tooLong = "long-" + QByteArray(3991, 'n') + ".txt";
    const QString zip = path(QStringLiteral("out/names.zip"));
    writeFile(zip, builtArchive({{"old.txt", "named by its field\n", unicodePathField(QStringLiteral("ünïcode.txt"), crcOf("old.txt"))},
                                 {"stale.txt", "stale field\n", unicodePathField(QStringLiteral("never.txt"), crcOf("stale.txt") ^ 1)},
                                 {"\x82t\x82.txt", "code page 437\n"},
                                 {"dir\\f.txt", "in a folder\n"},
                                 {tooLong, "too long\n"}},
                                0));
    const QMap<QString, QByteArray> expected{{QStringLiteral("ünïcode.txt"), "named by its field\n"},
                                             {QStringLiteral("stale.txt"), "stale field\n"},
                                             {QStringLiteral("été.txt"), "code page 437\n"},
                                             {QStringLiteral("dir/f.txt"), "in a folder\n"}};

    const QString restored = path(QStringLiteral("restored"));
    const Outcome restore = extractOf(zip, restored);
    EXPECT_EQ(restore.result, ZipResult::CompletedWithErrors);
    EXPECT_EQ(restore.warnedNames, QStringList{QString::fromLatin1(tooLong)});
    EXPECT_EQ(restore.warnings, QList<int>{ZipResult::WarnNameTooLong});
    EXPECT_EQ(filesOf(restored), expected);

    const QString target = path(QStringLiteral("extracted"));
    const ZipTestTools::Run extracted = runStub(inFrontOf(zip), {QStringLiteral("--target"), target});
    EXPECT_EQ(extracted.exitCode, 1);
    EXPECT_EQ(filesOf(target), expected);
    EXPECT_TRUE(extracted.output.contains(QString::fromLatin1(tooLong)
                                          + QStringLiteral(": the file could not be written: its name is too long for the file system\n")))
        << extracted.output.right(300).toStdString();
    EXPECT_TRUE(extracted.output.contains(QStringLiteral("1 of 5 entries were not extracted; the others were extracted to ")
                                          + target + u'.'))
        << extracted.output.right(300).toStdString();
}

// The folder given is reached one folder at a time, by descriptor: a link another user
// put on its way in a folder others can write is not followed, and is named; nothing is
// written where it leads. The user's own link there is followed.
TEST_F(ZipSfxTest, AnotherUsersLinkOnTheWayToTheFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's link is made by root";
    const QString archive = engineArchive();
    const QString shared = path(QStringLiteral("shared"));
    const QString mine = path(QStringLiteral("mine"));
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(mine));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const struct
    {
        const char *what;
        uid_t owner;
        bool followed;
    } cases[] = {{"another user's link", 65534, false}, {"the user's own link", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString link = shared + QStringLiteral("/through");
        QFile::remove(link);
        QDir(mine).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(mine));
        ASSERT_TRUE(QFile::link(mine, link));
        ASSERT_TRUE(TestEnvironment::giveToUser(link, c.owner));
        const ZipTestTools::Run extracted = runStub(archive, {QStringLiteral("--target"), link + QStringLiteral("/files")});
        if (c.followed) {
            EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
            EXPECT_TRUE(holdsTree(mine + QStringLiteral("/files")));
            continue;
        }
        EXPECT_EQ(extracted.exitCode, 1);
        EXPECT_TRUE(extracted.output.contains(QStringLiteral("cannot create the folder ") + link + QStringLiteral("/files: ")
                                              + link + QStringLiteral(" is a symbolic link")))
            << extracted.output.toStdString();
        EXPECT_TRUE(isEmptyFolder(mine));
    }
}

// The folder given lies below a folder of the user's in a folder another user owns and all
// may write (a team folder): he swaps the user's folder with a link to another of the
// user's folders, which holds folders and files of the names extracted, again and again,
// while the user extracts many times, each time into a new folder there. Nothing is ever
// written where his link leads; an extraction either ends whole in the folder it made, or
// stops and names the folder (refused as it is made, or moved while the files go in).
TEST_F(ZipSfxTest, WhileAnotherUserSwapsItsWayNothingIsWrittenWhereHisLinkLeads)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user swaps the folder: the test must run as root";
    constexpr int Extractions = 50;
    QList<BuiltEntry> entries{{"a.txt", "extracted a\n"}};
    for (int i = 1; i < 200; ++i)
        entries.append({"f" + QByteArray::number(i) + ".txt", "extracted\n"});
    const QString zip = path(QStringLiteral("out/many.zip"));
    writeFile(zip, builtArchive(entries, 3));
    const QString program = inFrontOf(zip);
    // Where the second user can reach it (the test's own folder is the test's alone).
    TestEnvironment::ReachableFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString docs = dir.filePath(QStringLiteral("docs"));
    for (int round = 0; round < Extractions; ++round)
        writeFile(docs + QStringLiteral("/extracted-%1/a.txt").arg(round), "the user's own\n");
    const QMap<QString, QByteArray> before = filesOf(docs);
    const QString team = dir.filePath(QStringLiteral("team"));
    const QString mine = team + QStringLiteral("/mine");
    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_TRUE(TestEnvironment::giveToUser(team));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0777), 0);

    SwappingUser swapper(mine, docs);
    ASSERT_TRUE(swapper.started());
    int met = 0;
    QStringList endings;
    for (int round = 0; round < Extractions; ++round) {
        const QString target = mine + QStringLiteral("/extracted-%1").arg(round);
        const ZipTestTools::Run extracted = runStub(program, {QStringLiteral("--target"), target});
        endings << extracted.output.trimmed().section(u'\n', -1);
        if (extracted.exitCode == 0)
            continue;
        ++met;
        EXPECT_EQ(extracted.exitCode, 1) << extracted.output.toStdString();
        EXPECT_TRUE(extracted.output.contains(QStringLiteral("The folder ") + target + QStringLiteral(" was moved or replaced"))
                    || extracted.output.contains(QStringLiteral("cannot create the folder ") + target + QStringLiteral(": ")))
            << extracted.output.right(300).toStdString();
    }
    const int swaps = swapper.stop();
    ASSERT_GT(swaps, 0) << swapper.error().toStdString();
    const QMap<QString, QByteArray> after = filesOf(docs);
    EXPECT_EQ(after, before) << endings.join(u'\n').toStdString();
    EXPECT_GT(met, 0) << "no extraction met a swap:\n" << endings.join(u'\n').toStdString();
    std::cout << "[ " << Extractions << " extractions, " << swaps << " swaps, " << met
              << " met one; files where his link leads: " << before.size() << " before, " << after.size() << " after ]\n";
}

} // namespace
