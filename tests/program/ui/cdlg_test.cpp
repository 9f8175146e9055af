/*
 * Drives CDlg's open, save, colour, font, print and help calls with no user at the screen. The
 * fixture installs a handler that records message boxes and passes other dialogs to the test's
 * answer function, which inspects the dialog, makes choices in it and returns the result code. A
 * test sets CDlg's properties and the answer first, calls a Show method or setAction, then reads
 * back what the dialog changed. The PDF test goes on to print through DefaultPrinter and reads the
 * file back with pdfinfo and pdftotext.
 */
#include "program/ui/cdlg.h"
#include "program/ui/defaultprinter.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/system/shellopen.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"
#include "tests/testmain/testshellopen.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the common dialogs against a main window of our own; the test answers each
// dialog, and message boxes are recorded and closed.
class CommonDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No test hands this window to CDlg, yet the save and print dialogs are expected to have
        // it as their parent.
        mainWindow.setObjectName(QStringLiteral("frmMain"));
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            // Message boxes come through the same handler as the dialogs. They are sorted out
            // first, so they neither reach answer nor count in dialogsShown.
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                messages << box->text();
                captions << box->windowTitle();
                icons << box->icon();
                return int(QMessageBox::Ok);
            }
            ++dialogsShown;
            return answer ? answer(dialog) : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The handler captures this fixture, and openers capture locals of a test, so neither may
        // stay installed after the test.
        TestDialogRunner::setHandler({});
        TestShellOpen::setOpener({});
    }

    // Chooses a file in a file dialog, as typing its name would.
    void choose(const QString &path)
    {
        // The path is captured by value, because the function runs long after choose() has
        // returned.
        answer = [path](QDialog &dialog) {
            static_cast<QFileDialog &>(dialog).selectFile(path);
            return int(QDialog::Accepted);
        };
    }
    // "fileNameEdit" is the object name of the line edit in Qt's own file dialog; a native dialog
    // would have no such child.
    static QString nameBox(QDialog &dialog) { return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(); }

    QWidget mainWindow;
    CDlg dlg;
    // While this is empty, each dialog is cancelled. It stays set across several Show calls until
    // a test replaces it.
    std::function<int(QDialog &)> answer;
    int dialogsShown = 0;
    QStringList messages;
    QStringList captions;
    QList<QMessageBox::Icon> icons;
};

TEST_F(CommonDialogs, CancelledOpenKeepsTheNameAndSaysNothingEvenWithCancelError)
{
    // No answer is set yet, so the first ShowOpen is cancelled by the handler.
    dlg.setFileName(QStringLiteral("keep.zip"));
    dlg.setCancelError(true);
    dlg.ShowOpen();
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_TRUE(dlg.OpenCancelled());
    EXPECT_TRUE(dlg.PrintCancelled());
    EXPECT_EQ(dlg.FileName(), QStringLiteral("keep.zip"));
    // CancelError is on, but a cancelled open dialog stays silent; the four dialogs of the next
    // test do report it.
    EXPECT_TRUE(messages.isEmpty());

    const QString path = TestEnvironment::root() + QStringLiteral("/archive.zip");
    choose(path);
    dlg.ShowOpen();
    // A chosen file clears the flag that the cancelled call before it had set.
    EXPECT_FALSE(dlg.OpenCancelled());
    EXPECT_EQ(dlg.FileName(), path);
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("archive.zip"));
    EXPECT_EQ(dlg.Action(), CDlg::ActionOpen);
}

TEST_F(CommonDialogs, OtherCancelsSetPrintCancelledAndWithCancelErrorSaySo)
{
    const std::pair<const char *, std::function<void(CDlg &)>> dialogs[] = {
        {"save", [](CDlg &d) { d.ShowSave(); }},   {"colour", [](CDlg &d) { d.ShowColor(); }},
        {"font", [](CDlg &d) { d.ShowFont(); }},   {"print", [](CDlg &d) { d.ShowPrinter(); }},
    };
    for (const auto &[name, show] : dialogs) {
        for (bool cancelError : {false, true}) {
            // A new object for each round, so that flags from the dialog before cannot pass for
            // this one's result.
            CDlg fresh;
            fresh.setCancelError(cancelError);
            // The lists belong to the fixture and would still hold the messages of earlier rounds.
            messages.clear();
            captions.clear();
            icons.clear();
            show(fresh);
            EXPECT_TRUE(fresh.PrintCancelled()) << name;
            EXPECT_FALSE(fresh.OpenCancelled()) << name;
            if (cancelError) {
                EXPECT_EQ(messages, QStringList{QStringLiteral("Cancel was selected")}) << name;
                // The caption is the same for all four dialogs, not only for the printer's.
                EXPECT_EQ(captions, QStringList{QStringLiteral("Printer Error")}) << name;
                // value(0) gives a default icon when no box was shown, where an index would run
                // past the end of the list.
                EXPECT_EQ(icons.value(0), QMessageBox::Warning) << name;
            } else {
                EXPECT_TRUE(messages.isEmpty()) << name;
            }
        }
    }
}

TEST_F(CommonDialogs, TheNameBoxShowsTheProposalAsItStands)
{
    for (bool save : {false, true}) {
        for (const QString &proposal : {QStringLiteral("*.*"), QString()}) {
            // Differs from both proposals, so that a dialog that was never shown cannot pass for
            // one with an empty name box.
            QString shown = QStringLiteral("unset");
            answer = [&shown](QDialog &dialog) {
                shown = nameBox(dialog);
                return int(QDialog::Rejected);
            };
            dlg.setFileName(proposal);
            // Neither the pattern "*.*" nor an empty name may be replaced or completed on its way
            // into the dialog.
            save ? dlg.ShowSave() : dlg.ShowOpen();
            EXPECT_EQ(shown, proposal) << "save " << save;
        }
    }
}

TEST_F(CommonDialogs, FilterPairsBecomeFileTypes)
{
    // The index is CDlg's FilterIndex, which counts from 1; selected is the place in types,
    // counted from 0. Index 2 therefore selects entry 1, while 0 and an index past the end, such
    // as 9 for a single type, both select the first.
    struct Case { QString filter; int index; QStringList types; int selected; };
    // The filter text alternates descriptions and patterns, parted by bars. Each pair becomes
    // "description (patterns)", with ";" turned into a blank and "*.*" into "*", so that files
    // without a dot match too. A description that already ends in its pattern is not shortened,
    // which gives "Zip files (*.zip) (*.zip)".
    const Case cases[] = {
        {QStringLiteral("All Files|*.*"), 0, {QStringLiteral("All Files (*)")}, 0},
        {QStringLiteral("Zip files (*.zip)|*.zip|Self-extracting zip files (*.exe)|*.exe|All files (*.*)|*.*"), 0,
         {QStringLiteral("Zip files (*.zip) (*.zip)"), QStringLiteral("Self-extracting zip files (*.exe) (*.exe)"),
          QStringLiteral("All files (*.*) (*)")},
         0},
        {QStringLiteral("Logs|*.zvl|Text|*.txt;*.log"), 2,
         {QStringLiteral("Logs (*.zvl)"), QStringLiteral("Text (*.txt *.log)")}, 1},
        {QStringLiteral("Logs|*.zvl"), 9, {QStringLiteral("Logs (*.zvl)")}, 0},
    };
    for (const Case &c : cases) {
        QStringList types;
        QString selected;
        // Captures by reference and runs inside ShowOpen, so types and selected are filled by the
        // time the call returns.
        answer = [&](QDialog &dialog) {
            auto &files = static_cast<QFileDialog &>(dialog);
            types = files.nameFilters();
            selected = files.selectedNameFilter();
            EXPECT_TRUE(files.testOption(QFileDialog::HideNameFilterDetails)) << "descriptions shown as given";
            return int(QDialog::Rejected);
        };
        dlg.setFilter(c.filter);
        dlg.setFilterIndex(c.index);
        dlg.ShowOpen();
        EXPECT_EQ(types, c.types) << c.filter.toStdString();
        // The dialog shows the descriptions without the patterns it was given.
        EXPECT_TRUE(c.types.value(c.selected).startsWith(selected + QStringLiteral(" ("))) << c.filter.toStdString();
    }
}

TEST_F(CommonDialogs, ANameLongerThanMaxFileSizeIsRefusedWithAMessage)
{
    // A path of exactly n characters, below the test's own folder.
    auto pathOfLength = [](int n) {
        QString path = TestEnvironment::root();
        // Each round adds 100 characters, a slash and a folder name of 99, so no single name
        // exceeds the usual limit of 255 bytes. With a root of 40 characters and n = 255 the path
        // grows to 140 and 240, where the loop stops because 341 is not below 255. The slash makes
        // 241, and 14 letters fill it up to 255.
        while (path.size() + 101 < n)
            path += u'/' + QString(99, u'd');
        // Only the folders are created; the file itself never exists.
        QDir().mkpath(path);
        path += u'/';
        return path + QString(n - path.size(), u'f');
    };
    dlg.setFileName(QStringLiteral("before"));
    const QString fits = pathOfLength(255);
    choose(fits);
    dlg.ShowOpen();
    EXPECT_EQ(dlg.FileName(), fits) << "255 characters and the terminator fit 256";

    dlg.setFileName(QStringLiteral("before"));
    // One character more than before: with the terminator it would need 257 places where
    // MaxFileSize allows 256.
    const QString tooLong = pathOfLength(256);
    choose(tooLong);
    dlg.ShowOpen();
    // The refused name does not replace the old one, not even in part.
    EXPECT_EQ(dlg.FileName(), QStringLiteral("before"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("The buffer at which the member lpstrFile points is too small")});
    EXPECT_EQ(captions, QStringList{QStringLiteral("Printer Error")});
    // The user did choose a file, so the refusal counts as an error and not as a cancel.
    EXPECT_FALSE(dlg.OpenCancelled());

    // The limit follows the property, and the save dialog goes by it as well as the open dialog.
    dlg.setMaxFileSize(32000);
    const QString longer = pathOfLength(900);
    choose(longer);
    dlg.ShowSave();
    EXPECT_EQ(dlg.FileName(), longer);
}

TEST_F(CommonDialogs, SaveDialogBelongsToTheMainWindowAndAddsTheExtension)
{
    const QString folder = TestEnvironment::root() + QStringLiteral("/target");
    QDir().mkpath(folder);
    QWidget *owner = nullptr;
    QString title;
    QString directory;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    // First notes how the dialog was set up, then makes the choice. The same function serves the
    // two open calls at the end, where only the owner is of interest.
    answer = [&](QDialog &dialog) {
        auto &files = static_cast<QFileDialog &>(dialog);
        owner = files.parentWidget();
        title = files.windowTitle();
        directory = files.directory().absolutePath();
        mode = files.acceptMode();
        EXPECT_TRUE(files.testOption(QFileDialog::DontUseNativeDialog));
        // A bare name without folder or extension: the dialog's directory and DefaultExt have to
        // supply both, which makes it "/backup.zip" below the folder.
        files.selectFile(QStringLiteral("backup"));
        return int(QDialog::Accepted);
    };
    dlg.setDialogTitle(QStringLiteral("Save Archive As"));
    dlg.setInitDir(folder);
    dlg.setDefaultExt(QStringLiteral("zip"));
    dlg.setFileName(QString());
    dlg.ShowSave();
    EXPECT_EQ(owner, &mainWindow);
    EXPECT_EQ(title, QStringLiteral("Save Archive As"));
    EXPECT_EQ(directory, folder);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(dlg.FileName(), folder + QStringLiteral("/backup.zip"));
    EXPECT_EQ(dlg.FileTitle(), QStringLiteral("backup.zip"));
    EXPECT_EQ(dlg.Action(), CDlg::ActionSave);

    // The open dialog belongs to the window it is given; started by Action, to none.
    QWidget viewer;
    dlg.ShowOpen(&viewer);
    EXPECT_EQ(owner, &viewer);
    // owner still points to viewer from the call before, so a null pointer here shows that the
    // dialog ran again and had no parent.
    dlg.setAction(CDlg::ActionOpen);
    EXPECT_EQ(owner, nullptr);
}

TEST_F(CommonDialogs, ActionStartsTheDialogOfItsValue)
{
    QStringList opened;
    TestShellOpen::setOpener([&opened](const QString &path, const QString &) {
        opened << path;
        return true;
    });
    // 7 belongs to no dialog: nothing is shown, and the value is not kept either, so Action still
    // reads 0.
    dlg.setAction(7);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_EQ(dlg.Action(), 0);

    // The help action is stored even though there is no file to open.
    dlg.setAction(CDlg::ActionHelp);
    EXPECT_EQ(dlg.Action(), CDlg::ActionHelp);
    EXPECT_TRUE(opened.isEmpty()) << "no help file, nothing happens";
    const QString help = TestEnvironment::root() + QStringLiteral("/Help/index.html");
    dlg.setHelpFile(help);
    // Command and key do not change what is opened; the opener receives just the path of the help
    // file.
    dlg.setHelpCommand(257);
    dlg.setHelpKey(QStringLiteral("schedule"));
    dlg.ShowHelp();
    EXPECT_EQ(opened, QStringList{help});

    QStringList kinds;
    answer = [&kinds](QDialog &dialog) {
        // The class name tells which kind of dialog was started, without a cast for each.
        kinds << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    };
    for (int action : {CDlg::ActionOpen, CDlg::ActionSave, CDlg::ActionColor, CDlg::ActionFont, CDlg::ActionPrint})
        dlg.setAction(action);
    EXPECT_EQ(kinds, (QStringList{"QFileDialog", "QFileDialog", "QColorDialog", "QFontDialog", "QPrintDialog"}));
    // Action keeps the value of the dialog started last, even though that one was cancelled.
    EXPECT_EQ(dlg.Action(), CDlg::ActionPrint);
}

TEST_F(CommonDialogs, PrintDialogTakesThePagesAndReturnsTheChoices)
{
    // -1 is no page or copy number, so a value that the handler never filled in shows up. range
    // and selectionOffered likewise start at the opposite of what is expected.
    int minPage = -1, maxPage = -1, fromPage = -1, toPage = -1, copies = -1;
    QWidget *owner = nullptr;
    QAbstractPrintDialog::PrintRange range = QAbstractPrintDialog::AllPages;
    bool selectionOffered = true;
    // Reads what CDlg passed in before it changes the printer; afterwards the printer holds the
    // user's choices, which CDlg copies back into its properties.
    answer = [&](QDialog &dialog) {
        auto &print = static_cast<QPrintDialog &>(dialog);
        owner = print.parentWidget();
        minPage = print.minPage();
        maxPage = print.maxPage();
        fromPage = print.fromPage();
        toPage = print.toPage();
        copies = print.printer()->copyCount();
        range = print.printRange();
        selectionOffered = print.testOption(QAbstractPrintDialog::PrintSelection);
        // The user's choices.
        print.printer()->setFromTo(2, 4);
        print.printer()->setCopyCount(3);
        print.printer()->setPageOrientation(QPageLayout::Landscape);
        print.printer()->setCollateCopies(true);
        return int(QDialog::Accepted);
    };
    // Set beforehand, so that the check after the call can tell a cleared flag from one that was
    // never set.
    dlg.setPrintCancelled(true);
    dlg.setMin(1);
    dlg.setMax(0);
    dlg.setFromPage(1);
    dlg.setToPage(3);
    dlg.setCopies(2);
    // PD_PAGENUMS preselects the page range, and PD_NOSELECTION takes away the choice to print a
    // selection.
    dlg.setFlags(CDlg::PD_PAGENUMS | CDlg::PD_NOSELECTION);
    dlg.ShowPrinter();
    EXPECT_EQ(owner, &mainWindow);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 65535) << "Max 0 offers every page";
    EXPECT_EQ(fromPage, 1);
    EXPECT_EQ(toPage, 3);
    EXPECT_EQ(copies, 2);
    EXPECT_EQ(range, QAbstractPrintDialog::PageRange);
    EXPECT_FALSE(selectionOffered);

    EXPECT_FALSE(dlg.PrintCancelled()) << "cleared when the print dialog starts";
    EXPECT_EQ(dlg.FromPage(), 2);
    EXPECT_EQ(dlg.ToPage(), 4);
    EXPECT_EQ(dlg.Copies(), 3);
    EXPECT_EQ(dlg.Orientation(), CDlg::OrientationLandscape);
    // The flags given before the call are kept, and the user's choice to collate adds PD_COLLATE
    // to them.
    EXPECT_EQ(dlg.Flags(), CDlg::PD_PAGENUMS | CDlg::PD_NOSELECTION | CDlg::PD_COLLATE);
    EXPECT_NE(DefaultPrinter::printer().copyCount(), 3) << "the default printer only with PrinterDefault";
}

TEST_F(CommonDialogs, ThreePagesPrintToPdfWithTheChosenSettings)
{
    const QString pdf = TestEnvironment::root() + QStringLiteral("/log.pdf");
    answer = [&pdf](QDialog &dialog) {
        auto &print = static_cast<QPrintDialog &>(dialog);
        // A file name ending in ".pdf" makes QPrinter write a PDF instead of looking for a
        // printer.
        print.printer()->setOutputFileName(pdf); // "Print to file (PDF)"
        print.printer()->setPageSize(QPageSize(QPageSize::A4));
        print.printer()->setPageOrientation(QPageLayout::Landscape);
        print.printer()->setFromTo(1, 3);
        return int(QDialog::Accepted);
    };
    // Passes the user's choices on to DefaultPrinter, which the rest of the test prints with;
    // without it they would stay in CDlg's own properties.
    dlg.setPrinterDefault(true);
    dlg.setCopies(1);
    dlg.ShowPrinter();
    ASSERT_FALSE(dlg.PrintCancelled());

    // What the log viewer does with the default printer.
    QPrinter &printer = DefaultPrinter::printer();
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    {
        // The inner block ends the painter, and with it the PDF. The tools below would otherwise
        // read an unfinished file.
        QPainter painter(&printer);
        ASSERT_TRUE(painter.isActive());
        for (int page = dlg.FromPage(); page <= dlg.ToPage(); ++page) {
            // A new page is asked for only between pages: the painter begins on the first one, and
            // a call before it would make four pages out of three.
            if (page > dlg.FromPage())
                printer.newPage();
            painter.drawText(QPointF(200, 400), QStringLiteral("Pendrel log page %1").arg(page));
        }
    }

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // Also false when the tool cannot be started, so a machine without pdfinfo fails here and not
    // at the empty text.
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString details = QString::fromUtf8(info.readAllStandardOutput());
    // pdfinfo gives sizes in points. A4 is 210 by 297 mm, which is about 595.3 by 841.9 points, so
    // the pattern for the size accepts both 841 and 842 as the width.
    EXPECT_TRUE(details.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << details.toStdString();
    // A4 on its side: wider than high.
    EXPECT_TRUE(details.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.[0-9]+)? x 595(\\.[0-9]+)? pts"))))
        << details.toStdString();

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // pdftotext ends each page with a form feed; empty parts are skipped, so the one after the
    // last page does not count.
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f', Qt::SkipEmptyParts);
    // The loop below indexes three pages, so the test has to stop here if there are fewer.
    ASSERT_GE(pages.size(), 3);
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(pages[page - 1].trimmed(), QStringLiteral("Pendrel log page %1").arg(page));
}

TEST_F(CommonDialogs, FontDialogOffersEffectsOnlyWithAColourAndLimitsSizes)
{
    // Starts as true, the opposite of what the first call is expected to give.
    bool effectsShown = true;
    QFont offered;
    // Takes the group box with check boxes in it for the effects box. isHidden() is asked because
    // it is true only for a widget hidden on purpose, whereas isVisible() would also depend on the
    // dialog being on screen.
    auto effectsBoxShown = [](QDialog &dialog) {
        for (QGroupBox *box : dialog.findChildren<QGroupBox *>()) {
            if (box->findChild<QCheckBox *>())
                return !box->isHidden();
        }
        // Finding no such box counts as shown, so the first expectation fails instead of passing
        // by accident.
        return true;
    };
    answer = [&](QDialog &dialog) {
        auto &fonts = static_cast<QFontDialog &>(dialog);
        effectsShown = effectsBoxShown(dialog);
        offered = fonts.currentFont();
        EXPECT_TRUE(fonts.testOption(QFontDialog::DontUseNativeDialog));
        // Starts from the offered font, so family and italic come back unchanged and only size,
        // weight and underline differ.
        QFont chosen = offered;
        chosen.setStyleName(QString()); // the style follows the weight and slant below
        chosen.setPointSize(100);
        chosen.setBold(true);
        chosen.setUnderline(true);
        fonts.setCurrentFont(chosen);
        return int(QDialog::Accepted);
    };
    // No colour and no size limits are set for the first call, which is why the flags stay at 0
    // and the size of 100 is taken as it is.
    dlg.setFontName(QStringLiteral("DejaVu Sans"));
    dlg.setFontSize(12);
    dlg.setFontItalic(true);
    dlg.setFontBold(true);
    dlg.ShowFont();
    EXPECT_FALSE(effectsShown);
    EXPECT_EQ(dlg.Flags(), 0);
    EXPECT_DOUBLE_EQ(offered.pointSizeF(), 12);
    EXPECT_TRUE(offered.italic());
    EXPECT_FALSE(offered.bold()) << "the dialog starts at normal weight";
    EXPECT_FLOAT_EQ(dlg.FontSize(), 100);
    EXPECT_TRUE(dlg.FontBold());
    EXPECT_TRUE(dlg.FontItalic());
    EXPECT_TRUE(dlg.FontUnderLine());
    EXPECT_FALSE(dlg.FontStrikeThru());
    EXPECT_EQ(dlg.FontName(), offered.family());

    // Red, since the low byte holds the red part. Having a colour is what brings up the effects
    // box in the second call.
    dlg.setColor(0x0000FF);
    dlg.setMin(8);
    dlg.setMax(72);
    dlg.ShowFont();
    EXPECT_TRUE(effectsShown);
    EXPECT_EQ(dlg.Flags(), CDlg::CF_EFFECTS | CDlg::CF_LIMITSIZE);
    // The answer asks for 100 points again, but with Min 8 and Max 72 the size is cut to 72.
    EXPECT_FLOAT_EQ(dlg.FontSize(), 72) << "held to the largest size";
    EXPECT_EQ(dlg.Color(), 0x0000FF);
}

TEST_F(CommonDialogs, CustomColoursStartWhiteAndKeepTheUsersChoices)
{
    QList<QColor> seen;
    QColor offered;
    answer = [&](QDialog &dialog) {
        seen.clear();
        // Reads the custom colours while the dialog is open, before the user's change to number 3
        // below.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            seen << QColorDialog::customColor(i);
        auto &colours = static_cast<QColorDialog &>(dialog);
        offered = colours.currentColor();
        // Qt keeps custom colours in one table for the whole process, so this stands for the
        // user's edit in the dialog.
        QColorDialog::setCustomColor(3, QColor(255, 0, 0));
        colours.setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    };
    dlg.setColor(0x00FF00);
    dlg.ShowColor();
    ASSERT_EQ(seen.size(), 16);
    for (const QColor &colour : seen)
        EXPECT_EQ(colour, QColor(Qt::white));
    EXPECT_EQ(offered, QColor(0, 255, 0));
    // The chosen colour has red 0x12, green 0x34 and blue 0x56. With red in the low byte and blue
    // in the third, that makes 0x563412.
    EXPECT_EQ(dlg.Color(), 0x563412) << "red in the low byte";

    // Overwrites Qt's shared table between two calls. The second ShowColor must put CDlg's own
    // colours back before the dialog opens, so red is seen again and not black.
    QColorDialog::setCustomColor(3, QColor(Qt::black)); // another user of the dialog
    dlg.ShowColor();
    EXPECT_EQ(seen.value(3), QColor(255, 0, 0));
    EXPECT_EQ(seen.value(4), QColor(Qt::white));
    EXPECT_EQ(dlg.Action(), CDlg::ActionColor);
}

TEST(CDlgErrors, CodesHaveTheirTexts)
{
    EXPECT_EQ(CDlg::errorText(-32768), QStringLiteral("The function failed to load the dialog box"));
    EXPECT_EQ(CDlg::errorText(28663), QStringLiteral("A default printer doesn't exist"));
    // Some codes share one text, here and in the next check.
    EXPECT_EQ(CDlg::errorText(28668), CDlg::errorText(28671));
    EXPECT_EQ(CDlg::errorText(32760), CDlg::errorText(32762));
    EXPECT_EQ(CDlg::errorText(32751), QStringLiteral("Call to Windows Help failed"));
    // Codes without a text, among them 0 and numbers next to known ones, give an empty string and
    // not a general message.
    for (long unknown : {0L, 1L, 32755L, 28659L, 32766L})
        EXPECT_TRUE(CDlg::errorText(unknown).isEmpty()) << unknown;
    CDlg dlg;
    EXPECT_EQ(dlg.MaxFileSize(), 256);
    // Too small a value is raised to 2, which by the rule above leaves room for one character and
    // the terminator.
    dlg.setMaxFileSize(0);
    EXPECT_EQ(dlg.MaxFileSize(), 2);
}

} // namespace
