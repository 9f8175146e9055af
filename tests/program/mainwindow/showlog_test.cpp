/*
 * Opens log files through the main window's ShowLog in the real log viewer and checks what a user
 * would see: rows, colours, caption, error stepping, clearing and printing. The viewer's modal
 * show is answered by a dialog handler, which calls the function a test stored in useViewer; that
 * function reads the viewer, clicks its buttons and closes it, and ShowLog then returns.
 * Expectations are compared afterwards, against copies taken while the viewer was open. A test
 * therefore writes and closes its log, sets useViewer and only then calls ShowLog.
 */
#include "platform/dialogs/dialogrunner.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/logviewerwindow.h"
#include "program/store/modprofile.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/cdlg.h"
#include "program/ui/listview.h"
#include "program/viewers/frmlogviewer.h"
#include "tests/testmain/darkpalette.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testscheduleshare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A row of the viewer as the user sees it.
struct Row
{
    // The text, the colour and the stored mark are kept apart, so a row marked as an error but not
    // painted red, or the reverse, fails the comparison.
    QString text;
    bool red;
    bool tagged;
    bool operator==(const Row &) const = default;
};

// GoogleTest finds this through Row's namespace, so it has to stay beside the struct. A failed
// comparison then prints rows such as "Cannot read a.txt red True" instead of raw bytes.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.text.toStdString() << (row.red ? " red" : "") << (row.tagged ? " True" : "");
}

// The real main window and the real log viewer; the test answers the viewer's modal show
// and the dialogs it opens.
class ShowLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings("Pendrel", "Pendrel").clear();
        TestScheduleShare::setScheduleStore({[](const QString &, bool) {}, [](IniFile &, QWidget *) {}});
        // Makes the real viewer available to the window; TearDown removes it again by clearing the
        // loader for its name.
        frmLogViewer::install();
        // Stands in for the user in every dialog. Boxes are recorded and answered Yes, so clicking
        // Clear really empties the file, and a print dialog is accepted only when a test has named
        // a PDF.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                messages << box->text();
                captions << box->windowTitle();
                return int(QMessageBox::Yes);
            }
            if (auto *viewer = qobject_cast<frmLogViewer *>(&dialog)) {
                ++viewersShown;
                // Runs inside the modal show, while ShowLog is still waiting. An empty function
                // would throw here, so useViewer must be set before a log that can be read is
                // shown.
                useViewer(*viewer);
                return int(QDialog::Rejected);
            }
            if (auto *print = qobject_cast<QPrintDialog *>(&dialog)) {
                if (pdf.isEmpty())
                    return int(QDialog::Rejected);
                // "Print to file (PDF)" chosen in the dialog.
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(pdf);
                print->printer()->setPageSize(QPageSize(QPageSize::A4));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        window = new frmMain;
        window->Form_Load(QString());
    }

    void TearDown() override
    {
        // Raised before the close and lowered only after the window's deferred deletion has been
        // carried out.
        RunState::OKToExit = true;
        if (window)
            window->close();
        // Deferred deletes are sent explicitly, because processEvents by itself can leave them
        // waiting for an outer event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        RunState::OKToExit = false;
        TestScheduleShare::setScheduleStore({});
        ProgramWindows::setLoader(LogViewerWindow::WindowName, {});
        TestDialogRunner::setHandler({});
        QSettings("Pendrel", "Pendrel").clear();
    }

    // Copies the rows out, because the viewer is gone by the time they are compared. Red means
    // exactly Qt::red here, so the dark palette test measures the painted pixels instead.
    static QList<Row> rows(frmLogViewer &viewer)
    {
        QList<Row> shown;
        for (int k = 0; k < viewer.lvLog->rowCount(); ++k) {
            const QTreeWidgetItem *item = viewer.lvLog->topLevelItem(k);
            shown << Row{item->text(0), item->foreground(0).color() == QColor(Qt::red),
                         item->data(0, Qt::UserRole).toString() == QStringLiteral("True")};
        }
        return shown;
    }

    QPointer<frmMain> window;
    // Usually captures a test's locals by reference, so each test sets its own before showing a
    // log.
    std::function<void(frmLogViewer &)> useViewer;
    // Collects over the whole test and is not cleared between shows, so a list with one entry also
    // proves that the earlier shows raised no box.
    QStringList messages;
    QStringList captions;
    QString pdf;
    int viewersShown = 0;
};

TEST_F(ShowLogTest, ARunLogShowsRedErrorRowsStepsThroughThemAndClearsTheFile)
{
    const QString log = RunLog::applicationLogPath();
    // A log left by an earlier test would add rows in front of the expected ones.
    QFile::remove(log);
    // Opening the log writes the separator line, which is why the viewer's row 0 is the separator
    // and the traced lines start at row 1.
    RunLog::open();
    modCommon::Trace(QStringLiteral("Backup started"), false, true);
    modCommon::Trace(QStringLiteral("Cannot read a.txt"), true, true);
    modCommon::Trace(QStringLiteral("Zipping"), false, true);
    modCommon::Trace(QStringLiteral("Backup Process Failed!"), true, true);
    modCommon::Trace(QStringLiteral("Done"), false, true);
    RunLog::close();

    QList<Row> shown;
    QString caption;
    QList<int> steps;
    bool clearOffered = false;
    useViewer = [&](frmLogViewer &viewer) {
        shown = rows(viewer);
        caption = viewer.windowTitle();
        // The handler runs without the viewer having been put on screen, so isVisible would be
        // false in any case; isHidden tells whether the button was hidden on purpose.
        clearOffered = !viewer.cmdClearLog->isHidden();
        // One click more than there are errors, to see what happens past the last one.
        for (int k = 0; k < 3; ++k) {
            viewer.cmdNextErr->click();
            steps << viewer.lvLog->selectedRow();
        }
        viewer.cmdClearLog->click();
        viewer.cmdClose->click();
    };
    window->ShowLog(log);

    EXPECT_EQ(viewersShown, 1);
    EXPECT_EQ(caption, QStringLiteral("Logviewer - ") + log);
    EXPECT_TRUE(clearOffered);
    const QList<Row> expected{{RunLog::separator(), false, false},       {"Backup started", false, false},
                              {"Cannot read a.txt", true, true},         {"Zipping", false, false},
                              {"Backup Process Failed!", true, true},    {"Done", false, false}};
    EXPECT_EQ(shown, expected);
    // The rows are 0 separator, 1 started, 2 error, 3 zipping, 4 error, 5 done. The clicks go to
    // 2, then 4, and the third stays on 4 instead of wrapping round.
    EXPECT_EQ(steps, QList<int>({2, 4, 4})) << "from the first row, stopping at the last error";
    EXPECT_EQ(messages, QStringList{QStringLiteral("Clear Log File?")});
    EXPECT_EQ(QFileInfo(log).size(), 0) << "emptied after the viewer closed";
    EXPECT_TRUE(QFileInfo::exists(log));
    EXPECT_EQ(LogViewerWindow::loaded(), nullptr) << "released";
}

// A log whose lines hold names with a direction override or escape sequences (as an
// older run wrote them, raw) shows them escaped: the override cannot run on into the
// words after the name, and the viewer's caption names the file as it is.
TEST_F(ShowLogTest, NamesThatLieAboutThemselvesAreShownEscaped)
{
    const QString log = QDir(TestEnvironment::root()).filePath("lying names.ZVL");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written as raw bytes and not through RunLog, so the control characters are certain to be in
    // the file when the viewer reads it.
    file.write(QString("Adding invoice_" + QString(QChar(0x202E)) + "fdp.exe|False\r\n"
                       "Cannot read title\x1b]0;owned\x07\x1b[31mred.txt|True\r\n")
                   .toUtf8());
    file.close();
    QList<Row> shown;
    useViewer = [&](frmLogViewer &viewer) {
        shown = rows(viewer);
        viewer.cmdClose->click();
    };
    window->ShowLog(log);
    const QList<Row> expected{{"Adding invoice_\\u202Efdp.exe", false, false},
                              {"Cannot read title\\u001B]0;owned\\u0007\\u001B[31mred.txt", true, true}};
    EXPECT_EQ(shown, expected);
}

// A log's file name is chosen by whoever made the file: the caption shows it as it is, a
// name of markup literally, a name with line breaks on one line.
TEST_F(ShowLogTest, TheCaptionShowsTheFilesNameAsItIs)
{
    const struct
    {
        QString name;
        QString shown;
    } cases[]{
        {"<b>X<img src=x>.ZVL", "<b>X<img src=x>.ZVL"},
        {"a.txt<!--.ZVL", "a.txt<!--.ZVL"},
        {"first\nsecond\r\nthird.ZVL", "first\\u000Asecond\\u000D\\u000Athird.ZVL"},
    };
    for (const auto &c : cases) {
        const QString log = QDir(TestEnvironment::root()).filePath(c.name);
        QFile file(log);
        // File systems that forbid line breaks or angle brackets in names stop the test here,
        // before any caption is compared.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.name.toStdString();
        file.write("Backup started|False\r\n");
        file.close();
        QString caption;
        // Set again on each pass, because it refers to the caption declared inside the loop.
        useViewer = [&](frmLogViewer &viewer) {
            caption = viewer.windowTitle();
            viewer.cmdClose->click();
        };
        window->ShowLog(log);
        EXPECT_EQ(caption, QStringLiteral("Logviewer - ") + QDir(TestEnvironment::root()).filePath(c.shown))
            << c.name.toStdString();
        QFile::remove(log);
    }
}

TEST_F(ShowLogTest, ClosingWithoutClearingLeavesTheFileAndAMissingFileSaysSo)
{
    const QString log = TestEnvironment::root() + QStringLiteral("/kept.ZVL");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the text after the last bar is a mark, and only exactly True makes an error. So
    // A|B|True gives "A|B" in red, while lower|true and the True with a trailing space lose their
    // ending but stay plain. x|True|False shows "x|True", a line without a bar is shown whole, and
    // an empty line is a row of its own; the final line break adds none.
    const QByteArray content("no bar here\r\nA|B|True\r\nlower|true\r\nblank|True \r\n\r\nx|True|False\r\n");
    file.write(content);
    file.close();
    QList<Row> shown;
    useViewer = [&](frmLogViewer &viewer) {
        shown = rows(viewer);
        // Leaves by the window's close instead of the button, and must not touch the file either.
        viewer.close(); // the close box
    };
    window->ShowLog(log);
    const QList<Row> expected{{"no bar here", false, false}, {"A|B", true, true}, {"lower", false, false},
                              {"blank", false, false},       {"", false, false},  {"x|True", false, false}};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(QFileInfo(log).size(), content.size()) << "unchanged";

    const QString missing = TestEnvironment::root() + QStringLiteral("/none.ZVL");
    // The first log counted one viewer; starting again from 0 shows that the missing file opens
    // none.
    viewersShown = 0;
    window->ShowLog(missing);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot read ") + missing + u'!'});
    EXPECT_EQ(captions, QStringList{QStringLiteral("Bad Log FileName")});
    EXPECT_EQ(viewersShown, 0);
    EXPECT_EQ(LogViewerWindow::loaded(), nullptr);
}

TEST_F(ShowLogTest, EveryKindOfLineAndAnUnreadableFile)
{
    const QString log = TestEnvironment::root() + QStringLiteral("/kinds.ZVL");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray content(
        "Backup Process Failed!|True\r\nZipping|False\r\nwithout a bar\r\na|b|True\r\nx|true\r\n\r\nlast|False\r\n");
    file.write(content);
    file.close();
    QList<Row> shown;
    useViewer = [&](frmLogViewer &viewer) {
        shown = rows(viewer);
        viewer.cmdClose->click();
    };
    window->ShowLog(log);
    const QList<Row> expected{{"Backup Process Failed!", true, true}, {"Zipping", false, false},
                              {"without a bar", false, false},          {"a|b", true, true},
                              {"x", false, false},                      {"", false, false},
                              {"last", false, false}};
    EXPECT_EQ(shown, expected);
    // Opened without text conversion, as it was when written, so a changed line ending would show
    // up in the comparison.
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), content) << "byte for byte";
    file.close();

    // A file that exists but cannot be read: the box, and the program runs on.
    const QString unreadable = TestEnvironment::root() + QStringLiteral("/folder.ZVL");
    // A folder with a log's name exists but cannot be read as a file, whatever rights the user
    // running the test has.
    ASSERT_TRUE(QDir().mkpath(unreadable));
    viewersShown = 0;
    window->ShowLog(unreadable);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Cannot read ") + unreadable + u'!'});
    EXPECT_EQ(captions, QStringList{QStringLiteral("Bad Log FileName")});
    EXPECT_EQ(viewersShown, 0);
    // A readable log after the failed one: the count goes from 0 to 1, so the failure left nothing
    // behind that blocks the next viewer.
    window->ShowLog(log);
    EXPECT_EQ(viewersShown, 1) << "still working";
}

// Under a dark desktop scheme every line reads (at least 4.5:1 against the list), and
// error lines are still red.
TEST_F(ShowLogTest, UnderADarkPaletteEveryLineReadsAndErrorsStayRed)
{
    // Kept alive to the end of the test, so the viewer is built and painted while the dark colours
    // apply.
    const DarkPalette dark;
    const QString log = TestEnvironment::root() + QStringLiteral("/dark.ZVL");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(RunLog::formatLine(QStringLiteral("Backup started"), false));
    file.write(RunLog::formatLine(QStringLiteral("Cannot read a.txt"), true));
    // A line without a mark takes its own path through the reader, so its colour is checked as
    // well.
    file.write("a line without a mark\r\n");
    file.write(RunLog::formatLine(QStringLiteral("Backup Process Failed!"), true));
    file.close();
    QList<DarkPalette::Drawn> drawn;
    QList<bool> errors;
    useViewer = [&](frmLogViewer &viewer) {
        // The rows need a laid-out, painted list before their rectangles and pixels mean anything.
        viewer.show();
        // The viewport is grabbed and not the whole list, because visualItemRect gives positions
        // within the viewport.
        const QImage image = viewer.lvLog->viewport()->grab().toImage();
        for (int k = 0; k < viewer.lvLog->rowCount(); ++k) {
            QTreeWidgetItem *item = viewer.lvLog->topLevelItem(k);
            drawn << DarkPalette::drawn(image, viewer.lvLog->visualItemRect(item));
            // Errors are recognised by their stored mark, since their colour is the thing being
            // measured.
            errors << (item->data(0, Qt::UserRole).toString() == QStringLiteral("True"));
        }
        viewer.cmdClose->click();
    };
    window->ShowLog(log);
    // Stops the test unless there are exactly four rows, so the loop below cannot pass by checking
    // nothing.
    ASSERT_EQ(errors, QList<bool>({false, true, false, true}));
    for (int k = 0; k < drawn.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(drawn[k].background, QColor(0x3D3D3D)) << "the list's own base";
        // Pure red would not do here: by the usual web formula it reaches only about 2.7:1 on
        // 3D3D3D. An error's ink has to be lighter to reach 4.5:1, yet keep its red more than 80
        // above both green and blue.
        if (errors[k]) {
            // Red still: well redder than green and blue.
            EXPECT_GT(drawn[k].ink.red(), drawn[k].ink.green() + 80) << drawn[k].ink.name().toStdString();
            EXPECT_GT(drawn[k].ink.red(), drawn[k].ink.blue() + 80) << drawn[k].ink.name().toStdString();
            EXPECT_GE(drawn[k].contrast(), 4.5) << drawn[k].ink.name().toStdString();
        } else {
            EXPECT_GE(drawn[k].contrast(), 4.5) << drawn[k].ink.name().toStdString();
        }
    }
}

// Turns a PDF into text with the pdftotext tool; the last argument, a dash, sends the result to
// standard output. A tool that does not start or takes longer than 20 seconds gives an empty
// string, which the caller treats as a failure.
QString pdfText(const QString &pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(20000))
        return {};
    // A ligature's glyph reads as the ligature's own character ("fi" as U+FB01): the text
    // as a reader's search sees it.
    return QString::fromUtf8(tool.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

TEST_F(ShowLogTest, PrintsTheCaptionAndEveryRowOverTwoPagesAndNothingWhenCancelled)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Its name wider than the page: the caption is printed from its start.
    const QString log = TestEnvironment::root() + QStringLiteral("/long-") + QString(200, u'n') + QStringLiteral(".ZVL");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Numbers are padded to three digits, as in "Row 007", so a search for one row cannot match
    // the beginning of another. Every tenth row is an error, so printing meets both kinds.
    for (int k = 1; k <= 90; ++k)
        file.write(RunLog::formatLine(QStringLiteral("Row %1 of the run").arg(k, 3, 10, QChar(u'0')), k % 10 == 0));
    file.close();
    useViewer = [](frmLogViewer &viewer) {
        viewer.cmdPrintLog->click();
        viewer.cmdClose->click();
    };

    // Naming a file makes the handler accept the print dialog, so it has to be set before the log
    // is shown.
    pdf = TestEnvironment::root() + QStringLiteral("/log.pdf");
    window->ShowLog(log);
    const QString text = pdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    // pdftotext ends each page with a form feed, so splitting there gives the pages; the empty
    // piece after the last one is skipped.
    const QStringList pages = text.split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2) << text.toStdString();
    // Only the first 20 characters of the path are compared, because the full name runs past the
    // edge of the page.
    EXPECT_TRUE(pages.first().trimmed().startsWith(QStringLiteral("Logviewer - ") + log.left(20))) << pages.first().toStdString();
    // Searching starts at the caption and moves on to each row found, so every row must come after
    // the one before it. A missing row gives -1, which also fails the comparison.
    qsizetype at = text.indexOf(QStringLiteral("Logviewer - "));
    for (int k = 1; k <= 90; ++k) {
        const qsizetype next = text.indexOf(QStringLiteral("Row %1 of the run").arg(k, 3, 10, QChar(u'0')), at);
        ASSERT_GT(next, at) << "row " << k << " in order";
        at = next;
    }
    EXPECT_TRUE(pages.at(1).contains(QStringLiteral("Row 090"))) << "continued on page 2";
    EXPECT_FALSE(pages.at(1).contains(QStringLiteral("Logviewer"))) << "no caption on later pages";

    // A cancelled printer dialog writes nothing.
    pdf.clear();
    QFile::remove(TestEnvironment::root() + QStringLiteral("/log.pdf"));
    window->ShowLog(log);
    EXPECT_FALSE(QFileInfo::exists(TestEnvironment::root() + QStringLiteral("/log.pdf")));
    EXPECT_EQ(window->CommonDialog().PrinterDefault(), false) << "the shared dialog keeps its own setting";
}

} // namespace
