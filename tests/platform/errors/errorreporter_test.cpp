/*
 * Checks two things about error reports: the exact tagged text built for a context, and what
 * reporting does to the outside world. A test handler counts the dialogs in place of a user, and
 * the log file is read back from the program folder afterwards.
 */
#include "platform/dialogs/dialogrunner.h"
#include "platform/errors/errorreporter.h"
#include "platform/ole/componenterror.h"
#include "platform/system/apppath.h"
#include "tests/testmain/testdialogrunner.h"

#include <QFile>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

TEST(ErrorReporter, ContextTextHasTheFixedTags)
{
    EXPECT_EQ(ErrorReporter::contextText({"i = 3"}, {}, {"bBakNow = False"}, {"sName = \"x\""}),
              "<Variables>\n<LocalVariables>\ni = 3\n</LocalVariables>\n<ModuleVariables>\n"
              "</ModuleVariables>\n<GlobalVariables>\nbBakNow = False\n</GlobalVariables>\n"
              "</Variables>\n<Parameters>\nsName = \"x\"\n</Parameters>");
}

TEST(ErrorReporter, WritesTheLogAndShowsTheReportOnce)
{
    int shown = 0;
    TestDialogRunner::setHandler([&shown](QDialog &) { ++shown; return int(QMessageBox::Ok); });
    ErrorReport report;
    report.number = 91;
    report.project = "Pendrel";
    report.module = "modProfile";
    report.procedure = "SaveChanges";
    report.description = "Object variable not set";
    report.line = 120;
    report.version = "1.0.0";
    ErrorReporter::report(report);
    // The same report again, now with the number of an error that was already reported: neither a
    // second dialog nor a second log entry may follow.
    report.number = ComponentError::AlreadyReported;
    ErrorReporter::report(report);
    // The handler refers to the local counter, so it is removed before the assertions, one of
    // which can leave the test early.
    TestDialogRunner::setHandler({});

    EXPECT_EQ(shown, 1);
    QFile log(AppPath::inProgramFolder("Log/Errors.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Number: 91"));
    EXPECT_TRUE(text.contains("Procedure: SaveChanges"));
    EXPECT_TRUE(text.contains("Line: 120"));
    EXPECT_EQ(text.count("Number:"), 1);
}

} // namespace
