/*
 * Checks how errors are saved, re-raised and shown to the user, and how they pass out through
 * guarded routines. A test saves an error from inside a catch block, and the library then pops it
 * as a value, raises it again or puts it in a message box. The fixture answers that box through
 * the dialog runner and keeps a copy of what it showed. Expected call stacks are built from the
 * real host name, so the tests hold on any machine.
 */
#include "tests/shortcutbar/format/reportedfixture.h"

#include "shortcutbar/format/brenlowerror.h"
#include "shortcutbar/format/mderrorhandling.h"
#include "tests/testmain/testdialogrunner.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSysInfo>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The escaped backslashes come out as two, so on a host called PC1 the frame for cButtons and Add
// reads [\\PC1] Brenlow.cButtons.Add.
QString frame(const QString &module, const QString &routine)
{
    return QStringLiteral("[\\\\") + QSysInfo::machineHostName() + QStringLiteral("] Brenlow.") + module + u'.'
         + routine;
}

// Saves the error as a catch block handling it would.
void pushHandled(const ComponentError &error, const QString &sFunc, const QString &sModule)
{
    // PushError is given no error and picks up the exception being handled, so the call has to sit
    // inside the catch block. The saved record outlives that block.
    try {
        throw error;
    } catch (const ComponentError &) {
        mdErrorHandling::PushError(sFunc, sModule);
    }
}

struct ShownBox
{
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// The error box as the program's run of dialogs receives it, answered with `answer`.
struct ErrorHandling : ReportedFixture
{
    // Holds the last box shown, since the dialog itself may be gone by the time a test looks.
    ShownBox shown;
    QMessageBox::StandardButton answer = QMessageBox::Retry;

    void SetUp() override
    {
        ReportedFixture::SetUp();
        // The handler captures this fixture, so it must not stay installed after the test ends.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box) {
                ADD_FAILURE() << "not a message box";
                return 0;
            }
            // The box is copied before the click, which finishes it. The answer must be one of the
            // box's own buttons, because button() returns null for others.
            shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            box->button(answer)->click();
            return int(answer);
        });
    }
    void TearDown() override
    {
        // An empty handler drops the captured fixture pointer before the fixture is destroyed.
        TestDialogRunner::setHandler({});
        ReportedFixture::TearDown();
    }
};

TEST_F(ErrorHandling, TheComputerNameIsTheMachinesHostName)
{
    EXPECT_EQ(mdErrorHandling::ErrComputerName(), QSysInfo::machineHostName());
    EXPECT_FALSE(mdErrorHandling::ErrComputerName().isEmpty());
}

TEST_F(ErrorHandling, PushErrorPutsOneFrameLineInFrontOfTheSourceOnlyWithAModule)
{
    const ComponentError error(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("Host.Form"));

    pushHandled(error, QStringLiteral("Render"), QStringLiteral("cFormatDef"));
    ComponentError popped = mdErrorHandling::PopError();
    EXPECT_EQ(popped.number(), 5);
    EXPECT_EQ(popped.description(), error.description());
    EXPECT_EQ(popped.source(), frame("cFormatDef", "Render") + CrLf + "Host.Form");

    // With no routine and module the source is kept as it was, without a frame line.
    pushHandled(error, {}, {});
    popped = mdErrorHandling::PopError();
    EXPECT_EQ(popped.source(), "Host.Form");
    // Popping keeps the record.
    EXPECT_EQ(mdErrorHandling::PopError().source(), "Host.Form");

    // Outside a catch block there is no pending error.
    mdErrorHandling::PushError();
    // A push with nothing pending overwrites the earlier record with an empty one, so Host.Form is
    // gone here.
    EXPECT_EQ(mdErrorHandling::PopError().number(), 0);
    EXPECT_TRUE(mdErrorHandling::PopError().description().isEmpty());
}

TEST_F(ErrorHandling, PopRaiseErrorRaisesTheSavedError)
{
    pushHandled(ComponentError(91, QStringLiteral("Object not set"), QStringLiteral("Origin")), QStringLiteral("Add"),
                QStringLiteral("cButtons"));
    try {
        mdErrorHandling::PopRaiseError();
    } catch (const ComponentError &error) {
        EXPECT_EQ(error.number(), 91);
        EXPECT_EQ(error.description(), "Object not set");
        EXPECT_EQ(error.source(), frame("cButtons", "Add") + CrLf + "Origin");
        // Returning here skips the failure below, which is reached when nothing was thrown.
        return;
    }
    ADD_FAILURE() << "nothing raised";
}

TEST_F(ErrorHandling, PopShowErrorShowsTheNumberInHexadecimalAndTheCallStack)
{
    // The number is written as unpadded upper-case hexadecimal of its 32-bit value: 5 stays one
    // digit, while -1 becomes FFFFFFFF even where long has 64 bits.
    const struct
    {
        long number;
        const char *hex;
    } cases[] = {{65535, "FFFF"}, {5, "5"}, {-1, "FFFFFFFF"}};
    for (const auto &c : cases) {
        pushHandled(ComponentError(c.number, QStringLiteral("Failed"), QStringLiteral("Origin")),
                    QStringLiteral("Paint"), QStringLiteral("ctxBrenlow"));
        EXPECT_EQ(mdErrorHandling::PopShowError(QStringLiteral("Brenlow Control")), mdErrorHandling::ErrRetry);
        EXPECT_EQ(shown.caption, "Brenlow Control");
        EXPECT_EQ(shown.icon, QMessageBox::Critical);
        EXPECT_EQ(shown.buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        EXPECT_EQ(shown.text, "Failed" + CrLf + CrLf + "Error: 0x" + c.hex + CrLf + CrLf + "Call stack:" + CrLf
                                  + frame("ctxBrenlow", "Paint") + CrLf + "Origin")
            << c.number;
    }
}

// Each of the box's buttons is the library's answer of the same name.
TEST_F(ErrorHandling, PopShowErrorReturnsTheChosenButton)
{
    const struct
    {
        QMessageBox::StandardButton button;
        int result;
    } cases[] = {{QMessageBox::Abort, mdErrorHandling::ErrAbort},
                 {QMessageBox::Retry, mdErrorHandling::ErrRetry},
                 {QMessageBox::Ignore, mdErrorHandling::ErrIgnore}};
    for (const auto &c : cases) {
        answer = c.button;
        EXPECT_EQ(mdErrorHandling::PopShowError(QStringLiteral("pagFormats")), c.result) << c.result;
    }
}

TEST_F(ErrorHandling, AnErrorPassedOutThroughTwoRoutinesCarriesBothFramesOutermostFirst)
{
    try {
        // The inner guard reports the error and adds its frame, then the outer guard puts its own
        // frame in front without reporting again. The caller sees AlreadyReported as the number,
        // and the original 5 survives in the report alone.
        BrenlowError::guarded("cButtons", "Add", [] {
            BrenlowError::guarded("cButton", "setKey", [] {
                throw ComponentError(5, QStringLiteral("Invalid key"), QStringLiteral("Origin"));
            });
        });
        ADD_FAILURE() << "nothing raised";
    } catch (const ComponentError &error) {
        EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        EXPECT_EQ(error.description(), "Invalid key");
        EXPECT_EQ(error.source(), frame("cButtons", "Add") + CrLf + frame("cButton", "setKey") + CrLf + "Origin");
    }
    // Reported once, where it arose.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].number, 5);
    EXPECT_EQ(reports[0].procedure, "setKey");
}

} // namespace
