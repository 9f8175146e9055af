// Names typed for a configuration in the built program, as a user types them: a name whose
// files the file system cannot hold (the configuration itself fits, its journal and the
// temporary names beside it do not) is refused where it is typed, with the reason and the
// longest length allowed, and no file is made. A save that fails says why.
#include "tests/program/run/childhand.h"
#include "tests/program/run/childprogram.h"
#include "tests/program/run/runwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// What the refusal of a name too long says, whatever else it says.
const QString TooLong = QStringLiteral("The name is too long");
const QString AtMost = QStringLiteral("can take at most 240 bytes");

struct LongName
{
    const char *what;
    QString name;
};

// 250 letters A to Z; 133 characters of Greek words and digits, 249 bytes. The
// configuration's own file (".ZVB" added) would fit; its journal and the temporary names
// beside it would not.
const LongName LongNames[] = {
    {"Latin250", QString(250, u'n')},
    {"Greek133", QString(116, QChar(0x03B1)) + QStringLiteral("-2026-12-16-01234")},
};

class ChildConfigurationNameTest : public ::testing::TestWithParam<LongName>
{
protected:
    void SetUp() override
    {
        if (const QString why = child.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (const QString why = hand.unusable(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const QString source = child.folder("source");
        RunFiles::write(source + "/a.txt", "alpha");
        child.handOver(source);
        child.writeScheduled("Docs", {source}, child.folder("dest"), "Docs.zip", 1, 0);
        child.byHandOnly("Docs");
    }

    // Starts the program by hand and waits for its list.
    void startByHand()
    {
        ASSERT_TRUE(child.startByHand());
        ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Docs"); }, ChildProgram::GuardMilliseconds)) << "no row shows Docs";
    }

    // Keys one after the other, each once the program has taken the one before.
    void press(const QStringList &keys)
    {
        for (const QString &key : keys) {
            ASSERT_TRUE(hand.press(key)) << key.toStdString();
            QThread::msleep(300);
        }
    }

    // Waits until the active window has the title; whether it came.
    bool waitForTitle(const QString &title)
    {
        return ChildProgram::waitFor(
            [&] {
                for (const QJsonValue &window : hand.windows()) {
                    if (window["active"].toBool() && window["title"].toString() == title)
                        return true;
                }
                return false;
            },
            ChildProgram::GuardMilliseconds);
    }

    // Types the name into the line edit that has the focus (an input box's, the wizard's
    // name), in place of its text.
    void typeName(const QString &name)
    {
        press({"Ctrl+A"});
        ASSERT_TRUE(hand.type(name));
    }

    // The box that refuses the name: it says why, and the longest name allowed.
    void expectRefused()
    {
        const bool told = hand.waitForText(TooLong);
        QString shown;
        for (const QJsonValue &window : hand.windows())
            shown += window["title"].toString() + ": " + window["text"].toString() + '\n';
        ASSERT_TRUE(told) << "no box told the name was too long; shown:\n" << shown.toStdString();
        EXPECT_TRUE(shown.contains(AtMost)) << shown.toStdString();
        press({"Return"});
    }

    // No file of the name was made in the configurations folder.
    void expectNoFileOf(const QString &name)
    {
        const QStringList files = QDir(child.folder("program/Configurations")).entryList(QDir::Files | QDir::Hidden);
        for (const QString &file : files)
            EXPECT_FALSE(file.startsWith(name.left(100))) << file.toStdString();
    }

    ChildProgram child;
    ChildHand hand{child};
};

// File > New > Clone Configuration..., the name typed into the box.
TEST_P(ChildConfigurationNameTest, CloneRefusesANameItsFilesCannotTake)
{
    startByHand();
    if (HasFatalFailure())
        return;
    // "Configuration..." and "Clone Configuration..." share their letter: from the first,
    // which the submenu opens on, C moves to Clone, and Return takes it.
    press({"Alt+F", "N", "C", "Return"});
    ASSERT_TRUE(waitForTitle("Clone Configuration Docs")) << "the clone's name was not asked";
    typeName(GetParam().name);
    press({"Return"});
    expectRefused();
    child.stop();
    expectNoFileOf(GetParam().name);
}

// File > New > Configuration...: the wizard's name for an Express configuration, refused
// at Next.
TEST_P(ChildConfigurationNameTest, NewRefusesANameItsFilesCannotTake)
{
    startByHand();
    if (HasFatalFailure())
        return;
    press({"Alt+F", "N", "Return"});
    // No template to start from: none is made.
    ASSERT_TRUE(hand.waitForText("No Templates Found.  Do you wish to create a new one?"));
    ASSERT_TRUE(hand.clickButton("No"));
    ASSERT_TRUE(waitForTitle("Pendrel Wizard")) << "no wizard showed";
    ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickButton("Express"); }, ChildProgram::GuardMilliseconds));
    // From the type's buttons back to the name before them.
    press({"Shift+Tab"});
    typeName(GetParam().name);
    ASSERT_TRUE(hand.clickButton("Next >"));
    expectRefused();
    child.stop();
    expectNoFileOf(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Names, ChildConfigurationNameTest, ::testing::ValuesIn(LongNames),
                         [](const ::testing::TestParamInfo<LongName> &info) { return info.param.what; });

// A configuration whose name leaves no room for the name of the text a save writes first
// (it was not made through the program) is saved all the same: that text takes a name
// that fits. A save that fails (a folder the user can no longer write) says the system's
// reason.
TEST(ChildConfigurationSave, ALongNameIsSavedAndAFailedSaveSaysWhy)
{
    ChildProgram child;
    ChildHand hand{child};
    if (const QString why = child.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (const QString why = hand.unusable(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString source = child.folder("source");
    RunFiles::write(source + "/a.txt", "alpha");
    child.handOver(source);
    // Its file's name takes 249 bytes; its name and six letters after a dot would take 256.
    const QString name(245, u's');
    const QString configuration = child.configuration(name);
    const QString configurations = QFileInfo(configuration).absolutePath();
    child.writeScheduled(name, {source}, child.folder("dest"), "Docs.zip", 1, 0);
    // A short one listed before it: its row is clicked, and the keyboard moves on to the
    // long one (whose row's middle lies beyond the window).
    child.writeScheduled("Aaa", {source}, child.folder("dest"), "Aaa.zip", 1, 0);
    child.byHandOnly(name);
    child.byHandOnly("Aaa");

    ASSERT_TRUE(child.startByHand());
    ASSERT_TRUE(hand.reached()) << "the program did not load the test hand";
    const auto editing = [&] {
        for (const QJsonValue &window : hand.windows()) {
            if (window["name"].toString() == "frmMain" && window["buttons"].toString().split('\n').contains("Discard"))
                return true;
        }
        return false;
    };
    // The tool bar's Properties opens it for editing (Discard shows), its Save saves it.
    const auto openForEditing = [&] {
        ASSERT_TRUE(ChildProgram::waitFor([&] { return hand.clickRow("Aaa"); }, ChildProgram::GuardMilliseconds)) << "no row shows Aaa";
        ASSERT_TRUE(hand.press("Down"));
        ASSERT_TRUE(hand.clickButton("Properties"));
        ASSERT_TRUE(ChildProgram::waitFor(editing, ChildProgram::GuardMilliseconds))
            << "Properties did not open the configuration";
    };
    openForEditing();
    ASSERT_TRUE(hand.clickButton("Save"));
    EXPECT_TRUE(ChildProgram::waitFor([&] { return !editing(); }, ChildProgram::GuardMilliseconds))
        << "the configuration was not saved: " << QJsonDocument(hand.windows()).toJson().toStdString();
    EXPECT_EQ(ChildOutput::folderFiles(configurations), QStringList({"Aaa.ZVB", name + ".ZVB"}))
        << ChildOutput::shownFolder(configurations).toStdString();

    openForEditing();
    ASSERT_EQ(::chmod(QFile::encodeName(configurations).constData(), 0555), 0);
    const QByteArray saved = RunFiles::read(configuration);
    ASSERT_TRUE(hand.clickButton("Save"));
    const QString reason = QString::fromLocal8Bit(std::strerror(EACCES));
    const bool told = hand.waitForText("The configuration was not saved.");
    const QString shown = QJsonDocument(hand.windows()).toJson();
    child.stop();
    ::chmod(QFile::encodeName(configurations).constData(), 0755);
    ASSERT_TRUE(told) << shown.toStdString();
    EXPECT_TRUE(shown.contains(": " + reason + ".")) << shown.toStdString();
    EXPECT_EQ(RunFiles::read(configuration), saved);
}

} // namespace
