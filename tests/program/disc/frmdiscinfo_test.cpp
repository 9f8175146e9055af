/*
 * Drives the disc information dialog through the loader, engine and drive backend that the program
 * itself uses, and checks what its labels, buttons and messages say. Two tests run on
 * pseudo-drives, files written through the disc libraries with their free space pinned; the others
 * run on a scripted drive whose medium and outcome the test edits between steps. The dialog is
 * reached by its object name, so the loader must be installed before it is shown and cleared
 * afterwards. Pseudo-drive list, installed backend and application font are process-wide state,
 * which the tests that change them put back at their end. Closes and writes finish asynchronously,
 * so results are awaited before they are compared.
 */
#include "platform/disc/discburndrive.h"
#include "program/disc/frmdiscinfo.h"
#include "program/disc/writerlists.h"
#include "program/store/modfreespace.h"
#include "program/store/programwindows.h"
#include "tests/platform/disc/discrun.h"
#include "tests/platform/disc/scripteddrive.h"
#include "tests/program/disc/discdialoghost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Key under which the dialog is loaded, found again and has its loader cleared.
const QString DiscInfoWindow = QStringLiteral("frmDiscInfo");
// 3,000,000 blocks: 6,144,000,000 bytes, past what 32 bits hold.
constexpr qint64 LargeFreeBlocks = 3000000;

// The disc libraries' drives with every medium reporting the same free space: a
// pseudo-drive's free space is that of its file system, which other processes change.
class FixedFreeSpaceBackend : public DiscBackend
{
public:
    explicit FixedFreeSpaceBackend(qint64 freeBlocks) : m_freeBlocks(freeBlocks) {}

    // Scanning stays with the real backend, so the device list, pseudo-drives included, is
    // unchanged.
    QList<DiscDevice> scan() override { return DiscBurnBackend::instance().scan(); }
    std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *error) override
    {
        // A failed grab passes through as null, with the real backend's error text left in place;
        // a successful one is wrapped.
        std::unique_ptr<DiscDrive> drive = DiscBurnBackend::instance().grab(device, error);
        return drive ? std::make_unique<Drive>(std::move(drive), m_freeBlocks) : nullptr;
    }

private:
    // Forwards each call to the drive it wraps and alters just the free space in medium(), so
    // writes, closes and erases still happen for real.
    class Drive : public DiscDrive
    {
    public:
        // The base class is initialised before the members, so real->device() is read before the
        // pointer is moved into m_real.
        Drive(std::unique_ptr<DiscDrive> real, qint64 freeBlocks)
            : DiscDrive(real->device()), m_real(std::move(real)), m_freeBlocks(freeBlocks)
        {
        }
        DiscMedium medium() const override
        {
            // Zero free blocks are kept as reported: a medium without room must not appear to have
            // 3,000,000 blocks.
            DiscMedium medium = m_real->medium();
            if (medium.freeBlocks > 0)
                medium.freeBlocks = m_freeBlocks;
            return medium;
        }
        QString vendor() const override { return m_real->vendor(); }
        QString product() const override { return m_real->product(); }
        bool writesRewritable() const override { return m_real->writesRewritable(); }
        void eject() override { m_real->eject(); }
        bool startClose(bool wholeDisc) override { return m_real->startClose(wholeDisc); }
        Iso_Image *importSession() override { return m_real->importSession(); }
        bool startImageWrite(Iso_Image *image, const DiscWriteSettings &settings, QString *refusal) override
        {
            return m_real->startImageWrite(image, settings, refusal);
        }
        bool startFileWrite(int image, qint64 size, const DiscWriteSettings &settings, QString *refusal) override
        {
            return m_real->startFileWrite(image, size, settings, refusal);
        }
        void startErase(bool quick) override { m_real->startErase(quick); }
        DiscDriveState state(DiscProgress *progress) override { return m_real->state(progress); }
        void cancel() override { m_real->cancel(); }
        DiscOutcome finish(bool activate) override { return m_real->finish(activate); }

    private:
        // Owns the grabbed drive, which is therefore released together with the wrapper.
        std::unique_ptr<DiscDrive> m_real;
        qint64 m_freeBlocks;
    };

    qint64 m_freeBlocks;
};

// The disc information dialog as the main window's CD menu opens it.
class FrmDiscInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frmDiscInfo::install();
        m_main.setObjectName(QStringLiteral("frmMain"));
        m_main.setGeometry(60, 50, 600, 450);
        m_main.show();
    }

    // The dialog is a child of m_main and would otherwise live until that is destroyed, after a
    // derived fixture's engine. Deleting it here, at once and not through the event loop, ends it
    // while that engine still exists.
    void TearDown() override
    {
        if (QWidget *left = ProgramWindows::find(DiscInfoWindow))
            delete left;
        ProgramWindows::setLoader(DiscInfoWindow, {});
    }

    // Calls ShowDiscInfo by name through the meta-object, so the spelled argument types have to
    // match its declaration. Caller and window share a thread, so the call has returned before the
    // window is looked up. The result may be null or about to be deleted when there was no disc to
    // show, so callers that expect a dialog test it first.
    frmDiscInfo *showDiscInfo(DiscEngine &engine)
    {
        QWidget *window = ProgramWindows::load(DiscInfoWindow);
        EXPECT_TRUE(window);
        EXPECT_TRUE(QMetaObject::invokeMethod(window, "ShowDiscInfo", Q_ARG(DiscEngine *, &engine),
                                              Q_ARG(QWidget *, &m_main)));
        return static_cast<frmDiscInfo *>(ProgramWindows::find(DiscInfoWindow));
    }

    static bool unloaded()
    {
        // A deferred delete normally waits for the event loop; delivering it here lets a dialog
        // that asked for its deletion go before the lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !ProgramWindows::find(DiscInfoWindow);
    }

    // The order matters to callers: sessions, last session, disc type, disc status, free space.
    // Thus mid(1, 3) picks the three texts that are chosen from codes.
    static QStringList values(const frmDiscInfo &info)
    {
        return {info.lblValueSessions->text(), info.lblValueLastSessionStatus->text(), info.lblValueDiscType->text(),
                info.lblValueDiscStatus->text(), info.lblValueFreeSpaceBlocks->text()};
    }

    // Close Session, Close Disc, Close: "1" enabled, "0" disabled.
    static QString buttons(const frmDiscInfo &info)
    {
        QString states;
        for (const QPushButton *button : {info.cmdCloseSession, info.cmdCloseDisc, info.cmdOK})
            states += button->isEnabled() ? u'1' : u'0';
        return states;
    }

    // Owner handed to the dialog and its parent widget; its object name is what recorded messages
    // show after the "@".
    QWidget m_main;
};

// Starts from a ready disc with one open session, which the dialog shows as "1", "Incomplete
// Session", "CD-DA/CD-ROM" and "Disc Open". Tests change the script's medium to get other states.
class FrmDiscInfoScriptedTest : public FrmDiscInfoTest
{
protected:
    void SetUp() override
    {
        FrmDiscInfoTest::SetUp();
        DiscMedium &medium = m_backend.script.medium;
        medium.ready = true;
        medium.status = 1;
        medium.type = 0;
        medium.sessions = 1;
        medium.lastSessionState = 1;
        medium.freeBlocks = LargeFreeBlocks;
        // Selected after the medium is filled in, so the engine meets the finished disc from its
        // first access.
        ASSERT_TRUE(m_engine.SelectDevice(0));
    }

    // Declared before the engine, so it is constructed first and outlives it.
    ScriptedBackend m_backend;
    DiscEngine m_engine;
};

// A pseudo-drive with two sessions: its values, nothing to close, and "&Close" unloads.
TEST_F(FrmDiscInfoTest, ShowsAPseudoDriveWithTwoSessions)
{
    QTemporaryDir dir;
    const QString disc = dir.filePath(QStringLiteral("disc.iso"));
    // Creates the empty file that stands for a blank disc; the temporary QFile closes it again at
    // the end of the statement.
    QFile(disc).open(QIODevice::WriteOnly);
    FixedFreeSpaceBackend backend(LargeFreeBlocks);
    TestDiscBackend::install(&backend);
    DiscDevices::setPseudoDrives({disc});
    DiscEngine engine;
    // The pseudo-drive is taken from the end of the list, so drives found on the machine itself do
    // not shift the choice.
    ASSERT_TRUE(engine.SelectDevice(engine.DeviceCount() - 1));
    // Two complete writes to the same file leave two sessions, the "2" expected below. The image
    // is cleared before each round so that the second holds just b.txt.
    for (const char *name : {"a.txt", "b.txt"}) {
        QFile source(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write(name);
        source.close();
        engine.ClearImage();
        ASSERT_TRUE(engine.AddFile(QLatin1Char('/') + QLatin1String(name), source.fileName()));
        ASSERT_EQ(runToEnd(engine, [&] { return engine.StartWrite(); }), QStringLiteral("complete"));
    }
    DialogScript dialogs;
    frmDiscInfo *info = showDiscInfo(engine);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_FALSE(info->isModal());
    EXPECT_EQ(info->parentWidget(), &m_main);
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Disc Info"));
    // 3,000,000 blocks of 2,048 bytes give 6,144,000,000 bytes; a 32-bit conversion on the way
    // would yield another text.
    EXPECT_EQ(values(*info),
              (QStringList{QStringLiteral("2"), QStringLiteral("Closed Session"), QStringLiteral("Unknown"),
                           QStringLiteral("Disc Open"),
                           modFreeSpace::FormatSpace(double(DiscEngine::BlocksToBytes(LargeFreeBlocks, 1)))}));
    EXPECT_EQ(buttons(*info), QStringLiteral("001"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    QTest::mouseClick(info->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(unloaded());
    // The backend is a local object, so it is uninstalled before it goes out of scope.
    DiscDevices::setPseudoDrives({});
    TestDiscBackend::install(nullptr);
}

// Without a disc only the message is shown; the dialog never appears and reads nothing.
TEST_F(FrmDiscInfoScriptedTest, NoDiscOnlySaysSo)
{
    m_backend.script.medium = DiscMedium();
    DialogScript dialogs;
    // SetUp has already grabbed the drive, so the count is compared with this starting value and
    // not with zero.
    const int grabs = m_backend.script.grabs;
    showDiscInfo(m_engine);
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("information: No Media Loaded...Cannot Get Disc Info! @ frmMain")});
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Pendrel")});
    EXPECT_EQ(m_backend.script.grabs, grabs + 1); // MediaReady only
    EXPECT_TRUE(unloaded());
}

// An open session: a refused close, a close that completes (values refreshed, the dialog
// stays), and one that fails (the dialog goes). The owning window sees the same events;
// the free space is taken whole.
TEST_F(FrmDiscInfoScriptedTest, ClosesAnOpenSession)
{
    OwnerEvents owner(m_engine);
    DialogScript dialogs;
    frmDiscInfo *info = showDiscInfo(m_engine);
    ASSERT_TRUE(info);
    EXPECT_EQ(values(*info), (QStringList{QStringLiteral("1"), QStringLiteral("Incomplete Session"),
                                          QStringLiteral("CD-DA/CD-ROM"), QStringLiteral("Disc Open"),
                                          modFreeSpace::FormatSpace(6144000000.0)}));
    EXPECT_EQ(buttons(*info), QStringLiteral("111"));

    // The claim spans just the one click: with the device taken, the engine refuses the close, and
    // the dialog must report it and leave its buttons as they were.
    ASSERT_TRUE(DiscDevices::claim(QStringLiteral("/dev/scripted0"))); // another instance writes
    QTest::mouseClick(info->cmdCloseSession, Qt::LeftButton);
    DiscDevices::unclaim(QStringLiteral("/dev/scripted0"));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("critical: Error attempting to Close Session! @ frmDiscInfo")});
    EXPECT_EQ(buttons(*info), QStringLiteral("111"));
    EXPECT_TRUE(info->isVisible());

    QStringList statuses;
    // Qt runs slots in the order they were connected, so this one, connected after the dialog was
    // shown, reads the label after earlier slots have run. With info as context the connection
    // ends when the dialog is deleted.
    QObject::connect(&m_engine, &DiscEngine::ClosingSession, info, [&] { statuses << info->lblStatus->text(); });
    QTest::mouseClick(info->cmdCloseSession, Qt::LeftButton);
    // While the close runs all three buttons are off, and neither close() nor Escape may hide the
    // dialog, which still has the result to report.
    EXPECT_EQ(buttons(*info), QStringLiteral("000"));
    EXPECT_FALSE(info->close());
    QTest::keyClick(info, Qt::Key_Escape);
    EXPECT_TRUE(info->isVisible());
    // The refusal was the first message, so a second one marks the end of the close.
    ASSERT_TRUE(waitUntil([&] { return dialogs.messages.size() == 2; }));
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("information: Session/Disc Closed Successful! @ frmDiscInfo"));
    EXPECT_EQ(statuses, QStringList{QStringLiteral("...Closing Session/Disc...")});
    EXPECT_EQ(info->lblStatus->text(), QStringLiteral("Closing Successful!!"));
    EXPECT_EQ(info->lblValueLastSessionStatus->text(), QStringLiteral("Closed Session"));
    EXPECT_EQ(buttons(*info), QStringLiteral("001"));
    EXPECT_TRUE(info->isVisible());

    // Opens the session again, since the completed close left it closed and both close buttons
    // disabled.
    m_backend.script.medium.lastSessionState = 1;
    // The hexadecimal code 0x2014a is 131402 in decimal, the form in which the message and the
    // owner's event show it.
    m_backend.script.outcome = {false, 0x2014a, {QStringLiteral("SORRY : Cannot close the disc")}};
    EXPECT_EQ(showDiscInfo(m_engine), info); // the one dialog, values read afresh
    EXPECT_EQ(buttons(*info), QStringLiteral("111"));
    QTest::mouseClick(info->cmdCloseDisc, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return dialogs.messages.size() == 3; }));
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("critical: Error closing Session/Disc #131402 @ frmDiscInfo"));
    EXPECT_TRUE(unloaded());
    // The refused click leaves no entry here: the owner hears of closes that started, first the
    // session, then the disc.
    EXPECT_EQ(owner.events, (QStringList{QStringLiteral("ClosingSession"), QStringLiteral("WritingComplete"),
                                         QStringLiteral("ClosingDisc"), QStringLiteral("WriteError 3 131402")}));
}

// Codes outside the tables show "N/A" at first and keep the last text on a refresh; a
// write of the same engine while the dialog is open is not taken for its close.
TEST_F(FrmDiscInfoScriptedTest, CodesOutsideTheTablesKeepTheLabel)
{
    // A reference into the script, so changes made through it are seen at the dialog's next
    // reading.
    DiscMedium &medium = m_backend.script.medium;
    medium.status = 9;
    medium.type = 77;
    medium.lastSessionState = 5;
    DialogScript dialogs;
    frmDiscInfo *info = showDiscInfo(m_engine);
    ASSERT_TRUE(info);
    EXPECT_EQ(values(*info).mid(1, 3), (QStringList{QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A")}));
    EXPECT_EQ(buttons(*info), QStringLiteral("001"));
    // The rows build on one another, so their order matters. The third has codes outside the
    // tables (-1, 1, 4) and must still show the second row's texts. A last session state of 1 is
    // what enables the close buttons, and no row has it, hence "001" throughout.
    const struct
    {
        int status, type, lastSession;
        QStringList shown;
        QString buttons;
    } refreshes[] = {
        {0, 16, 0, {QStringLiteral("Empty Session"), QStringLiteral("CDI"), QStringLiteral("Empty Disc")}, QStringLiteral("001")},
        {2, 32, 3, {QStringLiteral("Closed Session"), QStringLiteral("CD-ROM XA"), QStringLiteral("Disc is Closed")}, QStringLiteral("001")},
        {-1, 1, 4, {QStringLiteral("Closed Session"), QStringLiteral("CD-ROM XA"), QStringLiteral("Disc is Closed")}, QStringLiteral("001")},
        {3, 255, 2, {QStringLiteral("Unknown"), QStringLiteral("Unknown"), QStringLiteral("Unknown")}, QStringLiteral("001")},
    };
    for (const auto &refresh : refreshes) {
        medium.status = refresh.status;
        medium.type = refresh.type;
        medium.lastSessionState = refresh.lastSession;
        // Reads the medium again in the open dialog; showing it afresh would not test that old
        // texts are kept.
        info->SetStatus();
        EXPECT_EQ(values(*info).mid(1, 3), refresh.shown) << refresh.status;
        EXPECT_EQ(buttons(*info), refresh.buttons);
    }
    medium.status = 1;
    // The running test program serves as a source file that is sure to exist.
    ASSERT_TRUE(m_engine.AddFile(QStringLiteral("/x.txt"), QCoreApplication::applicationFilePath()));
    EXPECT_EQ(runToEnd(m_engine, [&] { return m_engine.StartWrite(); }), QStringLiteral("complete"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Had the dialog taken the write's completion for its own close, this label would read
    // "Closing Successful!!" and a message would have been recorded.
    EXPECT_EQ(info->lblStatus->text(), QString());
}

// A pseudo-drive deep in folders with "&" and markup in their names, at 9, 12 and 14 pt:
// the frame's title fits the frame, keeps both ends of the name and shortens its middle;
// the tool tip holds the whole name as plain text. A short name stands whole, untipped.
TEST_F(FrmDiscInfoTest, TheFrameNamesALongDriveWholeOrShortenedInItsMiddle)
{
    QTemporaryDir dir;
    QString folder = dir.path();
    // The slash in "</b>" is a path separator too, so the first name yields two nested folders,
    // "Backups & <b>Archives<" and "b>"; mkpath creates them all.
    for (const char *name : {"Backups & <b>Archives</b>", "a folder with a rather long name", "and yet another one"})
        folder += QLatin1Char('/') + QLatin1String(name);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString disc = folder + QStringLiteral("/disc.iso");
    QFile(disc).open(QIODevice::WriteOnly);
    FixedFreeSpaceBackend backend(LargeFreeBlocks);
    TestDiscBackend::install(&backend);
    DiscDevices::setPseudoDrives({disc});
    const QFont before = QApplication::font();
    for (const int points : {9, 12, 14}) {
        SCOPED_TRACE(points);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(points);
        // Set before the dialog is created, so that its widgets are laid out and its title is
        // measured in this size.
        QApplication::setFont(font);
        DiscEngine engine;
        ASSERT_TRUE(engine.SelectDevice(engine.DeviceCount() - 1));
        DialogScript dialogs;
        frmDiscInfo *info = showDiscInfo(engine);
        ASSERT_TRUE(info);
        const QString whole = WriterLists::selectedRow(engine);
        ASSERT_TRUE(whole.contains(disc));
        // A group box title takes a single "&" as a shortcut mark, so literal ones are doubled.
        // They are undone here to measure and compare the text as it is seen.
        const QString shown = info->fraInfo->title().replace(QStringLiteral("&&"), QStringLiteral("&"));
        EXPECT_LT(info->fraInfo->fontMetrics().horizontalAdvance(shown), info->fraInfo->width());
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << qPrintable(shown);
        const QStringList ends = shown.split(QChar(0x2026));
        // Two parts mean exactly one ellipsis, so the name was cut in a single place.
        ASSERT_EQ(ends.size(), 2);
        EXPECT_TRUE(whole.startsWith(ends[0]) && whole.endsWith(ends[1])) << qPrintable(shown);
        // Needed because endsWith() accepts an empty string, which would let a name cut at its end
        // pass the check above.
        EXPECT_FALSE(ends[1].isEmpty());
        // Reading the tip as HTML shows whether the name was escaped: an unescaped "<b>" would be
        // taken as markup and be missing from the plain text.
        QTextDocument tip;
        tip.setHtml(info->fraInfo->toolTip());
        EXPECT_EQ(tip.toPlainText(), whole);
        // Deleted before the pass ends, because the engine it shows is local to the pass and the
        // next size needs a newly built dialog.
        delete info;
    }
    QApplication::setFont(before);
    DiscDevices::setPseudoDrives({});
    TestDiscBackend::install(nullptr);
}

// Counterpart to the shortened title: when the row fits, the title equals it exactly, with no
// ellipsis, and the empty tool tip shows that nothing was cut.
TEST_F(FrmDiscInfoScriptedTest, AShortDriveNameStandsWhole)
{
    DialogScript dialogs;
    frmDiscInfo *info = showDiscInfo(m_engine);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fraInfo->title(), WriterLists::selectedRow(m_engine));
    EXPECT_TRUE(info->fraInfo->toolTip().isEmpty());
}

} // namespace
