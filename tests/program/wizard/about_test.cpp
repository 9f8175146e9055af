/*
 * Drives the about box through its own widgets and checks what a user would see: the version
 * texts, the logo drawing, the ways of closing, and the button that starts a system information
 * program. The fixture builds a window for each test and puts handlers in place of the rectangle
 * animation, the pause between logo columns and the running of dialogs. Some tests swap in
 * handlers of their own, to act in the middle of a drawing or to record animations, and the
 * fixture takes those out again at the end. The last test leaves the window alone and checks the
 * static registry read against stored settings.
 */
#include "tests/testmain/testcolumnsleep.h"

#include "platform/dialogs/dialogrunner.h"
#include "tests/testmain/testsysteminformation.h"
#include "program/store/modregistry.h"
#include "program/ui/animatedrects.h"
#include "program/ui/animationcontrol.h"
#include "program/ui/modcredits.h"
#include "program/wizard/frmabout.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/testanimatedrects.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Message boxes raised during a test leave their text in boxes and their icon in icons, one entry
// in each, so the two lists stay in step.
class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestAnimatedRects::setHandler([](QWidget *, const QRect &, const QRect &) {});
        TestColumnSleep::set([](int) {});
        // Answers a dialog at once, since a modal message box would otherwise wait for a user.
        // Dialogs that are not message boxes get the same answer but leave no record.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                boxes << box->text();
                icons << box->icon();
            }
            return int(QMessageBox::Ok);
        });
        // Built last, so that its construction already runs under the handlers above.
        about = std::make_unique<frmAbout>();
    }
    void TearDown() override
    {
        // The window goes before the handlers it may still call. The dialog handler captures this
        // fixture and must not outlive it.
        about.reset();
        TestSystemInformation::setProgramNames({});
        TestColumnSleep::set({});
        TestDialogRunner::setHandler({});
        TestAnimatedRects::setHandler({});
    }

    std::unique_ptr<frmAbout> about;
    QStringList boxes;
    QList<QMessageBox::Icon> icons;
};

// The version stands on the window's canvas, and reads there in a dark and a high-contrast
// scheme as in the light one.
TEST_F(AboutTest, TheVersionReadsOnTheCanvasInEveryScheme)
{
    for (const DarkPalette::Scheme scheme : {DarkPalette::Darker, DarkPalette::HighContrast}) {
        SCOPED_TRACE(scheme == DarkPalette::Darker ? "dark" : "high contrast");
        const DarkPalette palette(scheme);
        // Takes the place of the window from SetUp, which was built before this palette was in
        // force.
        about = std::make_unique<frmAbout>();
        const QImage window = about->grab().toImage();
        EXPECT_GE(DarkPalette::drawn(window, *about, *about->lblVersion).contrast(), 4.5);
    }
}

TEST_F(AboutTest, ShowsTheVersionTheHeadingTheClipAndTheSystemsVersion)
{
    EXPECT_EQ(about->windowTitle(), "About Pendrel");
    // The label is compared with the three numeric macros here and with the string macro below, so
    // a version raised in one but not in the other fails.
    EXPECT_EQ(about->lblVersion->text(), QStringLiteral("Version %1.%2.%3")
                                             .arg(PENDREL_VERSION_MAJOR)
                                             .arg(PENDREL_VERSION_MINOR)
                                             .arg(PENDREL_VERSION_PATCH));
    EXPECT_EQ(about->lblVersion->text(), "Version " PENDREL_VERSION);
    EXPECT_EQ(about->lblDescription->text(), "Backup made simple.");
    EXPECT_EQ(about->Animation1->property("Tag").toString(), "104");
    EXPECT_TRUE(about->Animation1->IsPlaying());
    EXPECT_EQ(about->Animation1->FrameCount(), 29);
    EXPECT_TRUE(about->tmrLogo->isActive());
    EXPECT_EQ(about->tmrLogo->interval(), 200);
    // Accepts "1.2 (Build 34)" and "1.2 (Build 34 - abc)". The optional tail has to start and end
    // with a non-blank, so a dangling " - " is rejected.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+ \\(Build \\d+( - \\S(.*\\S)?)?\\)$")
                    .match(about->cmdSysInfo->toolTip())
                    .hasMatch())
        << about->cmdSysInfo->toolTip().toStdString();
    // Closing stops the clip and removes its temporary file.
    const QString clipFile = about->Animation1->FileName();
    // Without this check, the one after the close would also pass for a clip that never had a
    // file.
    ASSERT_TRUE(QFile::exists(clipFile));
    EXPECT_TRUE(about->close());
    EXPECT_FALSE(QFile::exists(clipFile));
}

TEST_F(AboutTest, ACloseRequestWhileTheLogoDrawsIsRefused)
{
    about->show();
    int columns = 0;
    bool refusedOnce = false;
    bool okOff = false;
    TestColumnSleep::set([&](int) {
        // The count is compared before it is raised, so the block runs once, on the eleventh call,
        // while the drawing is still under way.
        if (columns++ == 10) {
            okOff = !about->cmdOK->isEnabled() && about->InDrawLogo;
            // The window manager's close and Escape alike.
            refusedOnce = !about->close();
            QTest::keyClick(about.get(), Qt::Key_Escape);
        }
    });
    const QPoint designed = about->picLogo->pos();
    QTest::qWait(400); // the timer fires once, after 200 ms
    EXPECT_FALSE(about->tmrLogo->isActive());
    // One pause for each pixel column: the refused requests did not cut the drawing short.
    EXPECT_EQ(columns, about->picLogo->width());
    EXPECT_TRUE(okOff);
    EXPECT_TRUE(refusedOnce);
    EXPECT_TRUE(about->isVisible());
    // Drawn: the picture one pixel to the right over the drawing, and the window may close.
    EXPECT_FALSE(about->InDrawLogo);
    EXPECT_TRUE(about->cmdOK->isEnabled());
    EXPECT_TRUE(about->picLogo->isVisible());
    EXPECT_EQ(about->picLogo->pos(), designed + QPoint(1, 0));
    about->cmdOK->click();
    EXPECT_FALSE(about->isVisible());
}

// OK, the window manager's close box and Escape all close the box with the closing
// animation from the box.
TEST_F(AboutTest, EveryWayOfClosingRunsTheClosingAnimation)
{
    for (const char *way : {"close box", "Escape", "OK"}) {
        SCOPED_TRACE(way);
        about = std::make_unique<frmAbout>();
        QList<QRect> animated;
        TestAnimatedRects::setHandler([&](QWidget *window, const QRect &from, const QRect &) {
            if (window == about.get())
                animated << from;
        });
        about->show();
        // A close is refused while the logo draws, so the attempt waits until the window would
        // accept it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !about->InDrawLogo && about->cmdOK->isEnabled(); },
                                    TestEnvironment::HangGuardMilliseconds));
        const QRect shown = about->frameGeometry();
        if (QByteArray(way) == "close box")
            about->windowHandle()->close();
        else if (QByteArray(way) == "Escape")
            QTest::keyClick(about.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(about->cmdOK, Qt::LeftButton);
        // Exactly one animation, starting from the frame as it stood before the close. Two entries
        // would mean that a way of closing runs it twice.
        EXPECT_EQ(animated, QList<QRect>{shown});
        EXPECT_FALSE(about->isVisible());
    }
}

TEST_F(AboutTest, SystemInfoStartsAProgramFoundOnThePathWithoutWaiting)
{
    const QString folder = TestEnvironment::root() + "/sysinfo-bin";
    const QString marker = TestEnvironment::root() + "/sysinfo-started";
    QDir().mkpath(folder);
    QFile::remove(marker);
    const auto stub = [&](const QString &name, const QByteArray &body) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // The stub marks its end only once the test lets it go (after at most a minute on its
    // own): a click that waited for it would come back with the mark there.
    const QString release = TestEnvironment::root() + "/sysinfo-release";
    QFile::remove(release);
    // 1200 rounds of 0.05 seconds make up the minute. The mark holds the number of arguments the
    // stub was given.
    stub("pendrel-sysinfo-stub", "#!/bin/sh\ni=0\nwhile [ ! -e '" + release.toUtf8()
                                     + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\necho \"$#\" > '"
                                     + marker.toUtf8() + "'\n");
    // The lookup on the path finds this file, as it is executable, but starting it fails because
    // its interpreter does not exist.
    stub("pendrel-sysinfo-broken", "#!/nonexistent/interpreter\n");
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old path, which stays reachable because the stub itself
    // needs sleep.
    qputenv("PATH", QFile::encodeName(folder) + ':' + path);

    // The first name the path holds is started, with no arguments, and not waited for.
    TestSystemInformation::setProgramNames({"pendrel-sysinfo-absent", "pendrel-sysinfo-stub", "pendrel-sysinfo-broken"});
    about->cmdSysInfo->click();
    EXPECT_FALSE(QFile::exists(marker)) << "the click waited for the program";
    // Opening for writing creates the file, and its existence ends the stub's loop.
    ASSERT_TRUE(QFile(release).open(QIODevice::WriteOnly));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, TestEnvironment::HangGuardMilliseconds));
    QFile written(marker);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "0\n");
    EXPECT_TRUE(boxes.isEmpty());

    // None on the path, or one that cannot start: the message, over the box.
    for (const QStringList &names : {QStringList{"pendrel-sysinfo-absent"}, QStringList{"pendrel-sysinfo-broken"}}) {
        boxes.clear();
        TestSystemInformation::setProgramNames(names);
        about->cmdSysInfo->click();
        EXPECT_EQ(boxes, QStringList{"System Information Is Unavailable At This Time"}) << names.join(',').toStdString();
        EXPECT_EQ(icons.last(), QMessageBox::Critical);
    }
    // PATH belongs to the whole process, so the stubs' folder must not stay in it for later tests.
    qputenv("PATH", path);
}

TEST_F(AboutTest, GetKeyValueReadsAValueAndCreatesNothing)
{
    QSettings settings("Pendrel", "Pendrel");
    settings.clear();
    settings.setValue("AboutTest", "C:/Tools/info");
    settings.sync();
    struct Case
    {
        quint32 root;
        const char *key;
        const char *value;
        bool read;
        const char *text;
    };
    // One value that exists, then a missing value, a missing key and another root. The last three
    // must fail in the same way.
    const Case cases[] = {
        {modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "AboutTest", true, "C:/Tools/info"},
        {modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel", "Missing", false, ""},
        {modRegistry::HKEY_CURRENT_USER, "Software\\Pendrel\\NoSuchKey", "AboutTest", false, ""},
        {modRegistry::HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", false, ""},
    };
    for (const Case &c : cases) {
        // A failed read has to empty the result; text left over from before the call would show up
        // as "stale".
        QString value = "stale";
        EXPECT_EQ(frmAbout::GetKeyValue(c.root, c.key, c.value, value), c.read) << c.key << " " << c.value;
        EXPECT_EQ(value, c.text) << c.key << " " << c.value;
    }
    // Brings in what the reads may have written, so a key created by a failed lookup would be
    // listed beside the one stored above.
    settings.sync();
    EXPECT_EQ(settings.allKeys(), QStringList{"AboutTest"});
}

} // namespace
