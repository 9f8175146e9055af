/*
 * Checks which lines modCommon::Trace sends to the run log, the application log, the run trace and
 * the minor status, and how log lines are formatted and parsed. A run lasts from RunLog::open to
 * RunLog::close: the files take lines only in between, while the window shows them outside a run
 * too. The settings come from the ConfigHost's general page, so each test sets them before open.
 * File contents are compared byte for byte after close, line ends included.
 */
#include "tests/program/store/confighost.h"
#include "tests/testmain/filebytes.h"
#include "tests/testmain/testenvironment.h"

#include "program/store/runlog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The separator has the form of any other log line: text, bar, error flag, CR LF.
const QByteArray separatorLine = QByteArray(52, '_') + "|False\r\n";

class RunLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected bytes cover the whole application log, so lines left by an earlier test
        // would break the comparison.
        QFile::remove(RunLog::applicationLogPath());
        host.general->useLog = 1;
        host.general->logFileName = runLog;
    }
    // The open logs are shared state of RunLog: a test that stops at a failed assertion must not
    // hand an open run to the next one.
    void TearDown() override { RunLog::close(); }

    // Declared before runLog, whose initializer takes its path from this folder; members are
    // initialized in the order of their declaration.
    QTemporaryDir folder{TestEnvironment::root() + QStringLiteral("/log-XXXXXX")};
    QString runLog = folder.filePath("Office.ZVL");
    ConfigHost host{"frmMain"};
};

TEST_F(RunLogTest, LevelDecidesWhichLinesReachTheRunLog)
{
    struct Case
    {
        int useLog;
        int level;
        QByteArray runLog; // after the separator
    };
    // Lines traced: plain, error, application, application error.
    const Case cases[] = {
        {1, RunLog::Minimal, "app|False\r\napp error|True\r\n"},
        {1, -1, "app|False\r\napp error|True\r\n"},
        {1, RunLog::ErrorWarning, "error|True\r\napp|False\r\napp error|True\r\n"},
        {1, RunLog::Full, "plain|False\r\nerror|True\r\napp|False\r\napp error|True\r\n"},
    };
    // Minimal lets through only lines with the application flag, ErrorWarning adds errors, and
    // Full adds plain lines. A level of -1 gives the same result as Minimal.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        host.general->useLog = c.useLog;
        host.general->logLevel = c.level;
        // Without append, open empties the run log, so each case starts afresh. The application
        // log ignores this setting and has to be removed by hand.
        host.general->appendLog = false;
        QFile::remove(RunLog::applicationLogPath());
        RunLog::open();
        modCommon::Trace("plain", false, false);
        modCommon::Trace("error", true, false);
        modCommon::Trace("app", false, true);
        modCommon::Trace("app error", true, true);
        RunLog::close();
        EXPECT_EQ(fileBytes(runLog), separatorLine + c.runLog);
        // The level has no say here: the application log takes the two application lines in each
        // case.
        EXPECT_EQ(fileBytes(RunLog::applicationLogPath()), separatorLine + "app|False\r\napp error|True\r\n");
    }
}

TEST_F(RunLogTest, TraceShowsLinesInTheRunTraceAndTheMinorStatus)
{
    // No run is open in this test, so it covers the window's share of Trace alone. A plain line
    // goes to the minor status but adds no row to the trace.
    modCommon::Trace("plain", false, false);
    EXPECT_EQ(host.lblMinorStatus->text(), "plain");
    EXPECT_EQ(host.txTrace->topLevelItemCount(), 0);

    modCommon::Trace("failed", true, false);
    modCommon::Trace("note", false, true);
    ASSERT_EQ(host.txTrace->topLevelItemCount(), 2);
    EXPECT_EQ(host.txTrace->topLevelItem(0)->text(0), "failed");
    EXPECT_EQ(host.txTrace->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_EQ(host.txTrace->topLevelItem(1)->text(0), "note");
    // An invalid QVariant means that no colour was set, so the row keeps the default one; only the
    // error is painted red.
    EXPECT_EQ(host.txTrace->topLevelItem(1)->data(0, Qt::ForegroundRole), QVariant());
    EXPECT_EQ(host.lblMinorStatus->text(), "note");
}

// Names with a direction override or escape sequences reach the logs, the run trace
// and the minor status escaped: neither a terminal that shows the log nor a reader of the
// trace meets the raw characters; other scripts stay as they are.
TEST_F(RunLogTest, NamesThatLieAboutThemselvesAreWrittenEscaped)
{
    host.general->logLevel = RunLog::Full;
    // In the last case the literal is split before the "e", because a hex escape takes all hex
    // digits that follow it: \x9fe would be read as one character too large for a byte.
    const struct
    {
        QString line;
        QByteArray written;
    } cases[] = {
        {"Adding invoice_" + QString(QChar(0x202E)) + "fdp.exe", "Adding invoice_\\u202Efdp.exe"},
        {"Adding title\x1b]0;owned\x07\x1b[31mred.txt", "Adding title\\u001B]0;owned\\u0007\\u001B[31mred.txt"},
        {"Adding tab\there", "Adding tab\\u0009here"},
        {"Adding Stra\u00dfe \u05e9\u05dc\u05d5\u05dd", "Adding Stra\xc3\x9f" "e \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"},
    };
    QByteArray expected = separatorLine;
    RunLog::open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        // Both flags are set so that each line reaches both logs, and one expected text serves for
        // the two files.
        modCommon::Trace(c.line, true, true);
        expected += c.written + "|True\r\n";
        // New rows are added at the end, so the last one belongs to the line just traced.
        EXPECT_EQ(host.txTrace->topLevelItem(host.txTrace->topLevelItemCount() - 1)->text(0), QString::fromUtf8(c.written));
        EXPECT_EQ(host.lblMinorStatus->text(), QString::fromUtf8(c.written));
    }
    RunLog::close();
    EXPECT_EQ(fileBytes(runLog), expected);
    EXPECT_EQ(fileBytes(RunLog::applicationLogPath()), expected);
}

TEST_F(RunLogTest, EachRunBeginsWithTheSeparatorAndOverwriteEmptiesTheRunLog)
{
    host.general->logLevel = RunLog::Full;
    host.general->appendLog = false;
    // The second pass opens the same file again and must leave nothing of "first run" in it.
    for (const char *line : {"first run", "second run"}) {
        RunLog::open();
        RunLog::open(); // already open: nothing more is written
        EXPECT_TRUE(RunLog::LogFilesOpen());
        modCommon::Trace(line, false, false);
        RunLog::close();
        EXPECT_FALSE(RunLog::LogFilesOpen());
    }
    EXPECT_EQ(fileBytes(runLog), separatorLine + "second run|False\r\n");
    // Plain lines do not reach the application log even at the Full level. It keeps one separator
    // for each of the two runs, as overwriting concerns the run log only.
    EXPECT_EQ(fileBytes(RunLog::applicationLogPath()), separatorLine + separatorLine);

    host.general->appendLog = true;
    RunLog::open();
    RunLog::close();
    // With append on, the new run's separator follows what the second run left behind.
    EXPECT_EQ(fileBytes(runLog), separatorLine + "second run|False\r\n" + separatorLine);
}

TEST_F(RunLogTest, RunLogThatCannotBeOpenedIsReportedOnce)
{
    host.general->logFileName = folder.filePath("missing/folder/Office.ZVL");
    RunLog::open();
    // The application flag brings this line to the application log, which stays in use although
    // the run log could not be opened.
    modCommon::Trace("goes on", false, true);
    RunLog::close();
    const QByteArray failure = "Failed to open LogFile (" + host.general->logFileName.toUtf8() + ")!|True\r\n";
    // Why, beside it: the folder that is missing.
    const QByteArray why = "The log file " + host.general->logFileName.toUtf8() + " cannot be written: " +
                           folder.filePath("missing").toUtf8() +
                           " does not exist (only the last folder of the path is made): create it, or check that its "
                           "disk is mounted.|True\r\n";
    // Both failure lines carry the error flag and stand before the first traced line, since open
    // writes them.
    EXPECT_EQ(fileBytes(RunLog::applicationLogPath()), separatorLine + failure + why + "goes on|False\r\n");
    EXPECT_EQ(host.txTrace->topLevelItemCount(), 4);
    // The run's result has said it: the next run starts without it.
    EXPECT_TRUE(RunLog::unopenedLogs().isEmpty());
}

TEST_F(RunLogTest, NoRunLogWhenLoggingIsOffOrUnnamed)
{
    host.general->useLog = 0;
    host.general->logLevel = RunLog::Full;
    RunLog::open();
    // With the level at Full and both flags set, only useLog can be what keeps the run log from
    // being made.
    modCommon::Trace("line", true, true);
    RunLog::close();
    EXPECT_FALSE(QFile::exists(runLog));
    EXPECT_EQ(fileBytes(RunLog::applicationLogPath()), separatorLine + "line|True\r\n");

    // Outside a run the file writes fail silently.
    host.general->useLog = 1;
    // The run was closed above, so switching useLog back on is not enough to create the file; only
    // open does that.
    modCommon::Trace("outside", true, true);
    EXPECT_FALSE(QFile::exists(runLog));
}

TEST(RunLogLine, ReadBackAsTheViewerShowsIt)
{
    struct Case
    {
        const char *line;
        const char *text;
        bool error;
    };
    // The line is cut at its last bar after the line end is dropped. What follows the bar is an
    // error flag only if it is exactly "True": "true" and "True " with a blank both count as no
    // error. Other text there is lost, as in "a|True|extra", which gives "a|True". A line with no
    // bar is all text.
    const Case cases[] = {
        {"done|False\r\n", "done", false},
        {"failed|True", "failed", true},
        {"no bar at all", "no bar at all", false},
        // The message may hold "|": the flag is what follows the last one.
        {"a|b|True", "a|b", true},
        {"a|True|False", "a|True", false},
        {"a|True|extra", "a|True", false},
        {"*.tmp|*.bak|False\r\n", "*.tmp|*.bak", false},
        {"lower|true", "lower", false},
        {"trailing|True ", "trailing", false},
        {"|True", "", true},
        {"ends in a bar|", "ends in a bar", false},
        {"", "", false},
    };
    for (const Case &c : cases) {
        const RunLog::Line line = RunLog::parseLine(QString::fromUtf8(c.line));
        EXPECT_EQ(line.text, QString::fromUtf8(c.text)) << c.line;
        EXPECT_EQ(line.error, c.error) << c.line;
    }
    EXPECT_EQ(RunLog::formatLine("x|y", true), "x|y|True\r\n");
    const RunLog::Line joined = RunLog::parseLine(QString::fromUtf8(RunLog::formatLine("x|y", true)));
    EXPECT_EQ(joined.text, "x|y");
    EXPECT_TRUE(joined.error);
    // A file name with line breaks cannot forge an error line of its own.
    EXPECT_EQ(RunLog::formatLine("Adding /tmp/a\nforged|True\r\nb", false), "Adding /tmp/a forged|True  b|False\r\n");
    // The file holds UTF-8, so the line must be decoded before parsing. In the check above, each
    // line break character turns into one blank, which is why CR LF leaves two before "b".
    EXPECT_EQ(RunLog::parseLine(QString::fromUtf8(RunLog::formatLine("Straße", false))).text, "Straße");
}

TEST(ShowStatus, ReachesTheMainWindowsStatusBarOnly)
{
    // No host window exists yet: the call must simply return.
    modCommon::ShowStatus("nobody listens");
    ConfigHost wizard("frmWizard");
    modCommon::ShowStatus("Ready...");
    EXPECT_TRUE(wizard.statusTexts.isEmpty());
    // The wizard is still alive here, so the text has to find its way by the window's name, not by
    // which host exists.
    ConfigHost main("frmMain");
    modCommon::ShowStatus("Ready...");
    EXPECT_EQ(main.statusTexts, QStringList({"Ready..."}));
}

} // namespace
