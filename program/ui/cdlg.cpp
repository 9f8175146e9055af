/*
 * Runs the file, colour, font and print dialogs and opens help for one object, whose members hold
 * both the input and the answer. The Show methods record their number in piAction, build a Qt
 * dialog from the members, run it through DialogRunner and store the choice once it is accepted. A
 * cancel goes to HandleDlgError as code 0, which reads piAction, so piAction must be set before
 * the dialog runs. Members keep their values between calls: an accepted file name or colour is
 * where the next dialog starts.
 */
#include "program/ui/cdlg.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/ole/componenterror.h"
#include "platform/ole/olecolor.h"
#include "platform/system/shellopen.h"
#include "program/store/programwindows.h"
#include "program/ui/defaultprinter.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QPrintDialog>

#include <cmath>

namespace {

// "Description|*.a;*.b|..." as the file dialog's name filters. The description is shown
// as it stands; "*.*" means every file, also those without a dot.
QStringList nameFilters(const QString &filter)
{
    QStringList result;
    const QStringList parts = filter.split(u'|');
    // Descriptions and patterns come in pairs: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt
    // *.log)" and "All (*)". A last part without a partner is dropped, so an empty filter gives an
    // empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        result << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

// The print dialog's range and options from the print flags.
void applyPrintFlags(QPrintDialog &dialog, QPrinter &printer, long flags)
{
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize
                                                       | QAbstractPrintDialog::PrintCollateCopies;
    // These flags take choices away, so an option is added when its flag is absent; printing to a
    // file needs both of its flags absent.
    if (!(flags & CDlg::PD_NOSELECTION))
        options |= QAbstractPrintDialog::PrintSelection;
    if (!(flags & CDlg::PD_NOPAGENUMS))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (!(flags & CDlg::PD_NOCURRENTPAGE))
        options |= QAbstractPrintDialog::PrintCurrentPage;
    if (!(flags & (CDlg::PD_DISABLEPRINTTOFILE | CDlg::PD_HIDEPRINTTOFILE)))
        options |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(options);
    // When several range flags are set, the selection wins over the page range, and the page range
    // over the current page.
    if (flags & CDlg::PD_SELECTION)
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    else if (flags & CDlg::PD_PAGENUMS)
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    else if (flags & CDlg::PD_CURRENTPAGE)
        dialog.setPrintRange(QAbstractPrintDialog::CurrentPage);
    else
        dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    printer.setCollateCopies(flags & CDlg::PD_COLLATE);
}

// The print flags with the range and choices the dialog returned.
long returnedPrintFlags(const QPrintDialog &dialog, const QPrinter &printer, long flags)
{
    // The answer bits are cleared first, so that a range the user has left does not survive beside
    // the new one. The other flags pass through unchanged.
    flags &= ~(CDlg::PD_SELECTION | CDlg::PD_PAGENUMS | CDlg::PD_CURRENTPAGE | CDlg::PD_COLLATE
               | CDlg::PD_PRINTTOFILE);
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection:
        flags |= CDlg::PD_SELECTION;
        break;
    case QAbstractPrintDialog::PageRange:
        flags |= CDlg::PD_PAGENUMS;
        break;
    case QAbstractPrintDialog::CurrentPage:
        flags |= CDlg::PD_CURRENTPAGE;
        break;
    // All pages has no bit of its own here; it shows as the absence of the three range bits.
    default:
        break;
    }
    if (printer.collateCopies())
        flags |= CDlg::PD_COLLATE;
    // A file name on the printer is the sign that the output goes to a file.
    if (!printer.outputFileName().isEmpty())
        flags |= CDlg::PD_PRINTTOFILE;
    return flags;
}

} // namespace

CDlg::CDlg() = default;

void CDlg::setAction(int value)
{
    // An unknown value leaves piAction at 0 and shows nothing; the Show methods set it again
    // themselves.
    piAction = 0;
    switch (value) {
    case ActionOpen:
        ShowOpen(nullptr);
        break;
    case ActionSave:
        ShowSave();
        break;
    case ActionColor:
        ShowColor();
        break;
    case ActionFont:
        ShowFont();
        break;
    case ActionPrint:
        ShowPrinter();
        break;
    case ActionHelp:
        ShowHelp();
        break;
    default:
        break;
    }
}

void CDlg::ShowOpen(QWidget *hwndOwner)
{
    piAction = ActionOpen;
    // HandleDlgError sets this on a cancel, so it is cleared before the dialog runs.
    m_OpenCancelled = false;
    showFileDialog(false, hwndOwner);
}

void CDlg::ShowSave()
{
    piAction = ActionSave;
    showFileDialog(true, ProgramWindows::mainWindow());
}

namespace {

// Asks under the dialog's own title, or "Save As" when that is empty. An answer other than Yes
// counts as a refusal and sends showFileDialog round its loop again.
bool confirmReplace(const QFileDialog &dialog, const QString &chosen)
{
    const QString text = QFileInfo(chosen).fileName() + QStringLiteral(" already exists.\nDo you want to replace it?");
    const QString caption = dialog.windowTitle().isEmpty() ? QStringLiteral("Save As") : dialog.windowTitle();
    return SystemMessageBox::show(dialog.parentWidget(), text, MsgBoxStyle::YesNo | MsgBoxStyle::Exclamation, caption)
           == MsgBoxStyle::Yes;
}

} // namespace

// Serves both open and save. m_FileName and m_FileTitle change only at the very end, so a cancel
// or a name that is too long leaves the previous file in place.
void CDlg::showFileDialog(bool save, QWidget *owner)
{
    QFileDialog dialog(owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Hides the patterns that nameFilters puts in brackets, which leaves the description as the
    // caller wrote it.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
    } else {
        // A link is returned as itself, not as the file it points to.
        dialog.setOption(QFileDialog::DontResolveSymlinks);
    }
    if (!m_DialogTitle.isEmpty())
        dialog.setWindowTitle(m_DialogTitle);
    if (const QStringList filters = nameFilters(m_Filter); !filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // m_FilterIndex counts from 1, so 2 picks filters[1]. Zero or less counts as 1, and an
        // index past the end falls back to the first filter.
        dialog.selectNameFilter(filters.value(qMax(m_FilterIndex, 1) - 1, filters.first()));
    }
    if (!m_InitDir.isEmpty())
        dialog.setDirectory(m_InitDir);
    if (!m_DefaultExt.isEmpty())
        dialog.setDefaultSuffix(m_DefaultExt);
    if (!m_FileName.isEmpty())
        dialog.selectFile(m_FileName);

    if (save) // asked below, through the program's message box
        dialog.setOption(QFileDialog::DontConfirmOverwrite);

    QString chosen;
    for (;;) {
        if (DialogRunner::exec(dialog) != QDialog::Accepted) {
            HandleDlgError(0);
            return;
        }
        chosen = dialog.selectedFiles().value(0);
        // The save dialog asks before it names a file that exists; No goes back to it.
        if (!save || !QFileInfo::exists(chosen) || confirmReplace(dialog, chosen))
            break;
    }
    // The name and its terminator must fit the caller's file-name size.
    if (chosen.size() + 1 > m_MaxFileSize) {
        // With m_MaxFileSize at 260, a name of 259 characters passes and one of 260 ends here.
        HandleDlgError(cdlBufferTooSmall);
        return;
    }
    m_FileName = chosen;
    m_FileTitle = QFileInfo(chosen).fileName();
}

void CDlg::ShowColor()
{
    piAction = ActionColor;
    // The custom colours are filled once per object; later calls offer what the user defined
    // before.
    if (!fNotFirst)
        InitColors();
    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // Qt keeps custom colours in one table for the whole process, so this object's own are copied
    // in before the dialog and out after it.
    for (int i = 0; i < int(alCustom.size()); ++i)
        QColorDialog::setCustomColor(i, OleColors::fromColorRef(ColorRef(alCustom[i])));
    dialog.setCurrentColor(OleColors::fromColorRef(ColorRef(m_Color)));
    const int answer = DialogRunner::exec(dialog);
    // Read back before the answer is looked at, so custom colours the user defined are kept even
    // after a cancel.
    for (int i = 0; i < int(alCustom.size()); ++i)
        alCustom[i] = long(OleColors::fromColor(QColorDialog::customColor(i)));
    if (answer != QDialog::Accepted) {
        HandleDlgError(0);
        return;
    }
    m_Color = long(OleColors::fromColor(dialog.currentColor()));
}

void CDlg::InitColors()
{
    // White, which is the same value whichever order red, green and blue are stored in.
    alCustom.fill(0xFFFFFF);
    fNotFirst = true;
}

void CDlg::ShowFont()
{
    piAction = ActionFont;
    // A colour or a size limit switches on its flag. The flag stays in m_Flags after the dialog,
    // so later calls see it too.
    if (m_Color != 0)
        m_Flags |= CF_EFFECTS;
    if (m_Min != 0)
        m_Flags |= CF_LIMITSIZE;
    if (m_Max != 0)
        m_Flags |= CF_LIMITSIZE;

    QFont initial = m_FontName.isEmpty() ? QApplication::font() : QFont(m_FontName);
    // The dialog lists real families, not the names that stand for them.
    initial.setFamily(QFontInfo(initial).family());
    // Sizes are kept to a tenth of a point: 8.25 becomes 8.3. The accepted size is rounded the
    // same way below.
    if (m_FontSize > 0)
        initial.setPointSizeF(std::round(m_FontSize * 10) / 10.0);
    initial.setWeight(QFont::Normal);
    initial.setItalic(m_FontItalic);
    initial.setUnderline(m_FontUnderLine);
    initial.setStrikeOut(m_FontStrikeThru);

    QFontDialog dialog(initial);
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (m_Flags & CF_FIXEDPITCHONLY)
        options |= QFontDialog::MonospacedFonts;
    if (m_Flags & CF_SCALABLEONLY)
        options |= QFontDialog::ScalableFonts;
    dialog.setOptions(options);
    // Underline and strike-through are offered with the effects only.
    for (QGroupBox *box : dialog.findChildren<QGroupBox *>()) {
        // The effects group is recognised by the check boxes inside it, as QFontDialog has no
        // option for hiding it.
        if (box->findChild<QCheckBox *>())
            box->setVisible(m_Flags & CF_EFFECTS);
    }
    if (DialogRunner::exec(dialog) != QDialog::Accepted) {
        HandleDlgError(0);
        return;
    }
    const QFont chosen = dialog.currentFont();
    double size = chosen.pointSizeF();
    // The dialog itself does not enforce the limits, so the chosen size is clamped afterwards:
    // with m_Min 8 and m_Max 72, 6 becomes 8 and 96 becomes 72. A bound of 0 is no bound, and if
    // m_Min exceeds m_Max, m_Max wins because it is applied last.
    if (m_Flags & CF_LIMITSIZE) {
        if (m_Min > 0)
            size = qMax(size, double(m_Min));
        if (m_Max > 0)
            size = qMin(size, double(m_Max));
    }
    m_FontName = chosen.family();
    m_FontBold = chosen.bold();
    m_FontItalic = chosen.italic();
    m_FontStrikeThru = chosen.strikeOut();
    m_FontUnderLine = chosen.underline();
    m_FontSize = float(std::round(size * 10) / 10.0);
}

void CDlg::ShowPrinter()
{
    piAction = ActionPrint;
    m_PrintCancelled = false;
    // The dialog works on a printer of its own; the default printer is changed only after the
    // dialog is accepted, and only when m_PrinterDefault is set.
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(qMax(m_Copies, 1));
    QPrintDialog dialog(&printer, ProgramWindows::mainWindow());
    applyPrintFlags(dialog, printer, m_Flags);
    // Here m_Min and m_Max are page numbers, while ShowFont takes the same members as point sizes.
    // An m_Max of 0 opens the range up to 65535.
    dialog.setMinMax(m_Min, m_Max == 0 ? 65535 : m_Max);
    // A range is preset only when it starts at 1 or later and does not run backwards: 3 to 2 is
    // passed over.
    if (m_FromPage > 0 && m_ToPage >= m_FromPage)
        dialog.setFromTo(m_FromPage, m_ToPage);
    if (DialogRunner::exec(dialog) != QDialog::Accepted) {
        HandleDlgError(0);
        return;
    }
    m_FromPage = dialog.fromPage();
    m_ToPage = dialog.toPage();
    m_Flags = returnedPrintFlags(dialog, printer, m_Flags);
    // Copied out because the local printer ends with this method, while m_dvmode keeps the
    // settings.
    m_dvmode.printerName = printer.printerName();
    m_dvmode.outputFormat = printer.outputFormat();
    m_dvmode.outputFileName = printer.outputFileName();
    m_dvmode.copies = printer.copyCount();
    m_dvmode.orientation = printer.pageLayout().orientation();
    m_dvmode.paperSize = printer.pageLayout().pageSize();
    m_dvmode.printQuality = printer.resolution();
    m_Copies = m_dvmode.copies;
    m_Orientation = m_dvmode.orientation == QPageLayout::Landscape ? OrientationLandscape : OrientationPortrait;
    if (!m_PrinterDefault)
        return;
    // The default printer takes the chosen printer and its settings, so that printing
    // goes where the user asked.
    QPrinter &target = DefaultPrinter::printer();
    target.setOutputFormat(m_dvmode.outputFormat);
    // Giving a QPrinter a valid printer name switches it to native output, so for another format
    // the name would undo the line above.
    if (m_dvmode.outputFormat == QPrinter::NativeFormat)
        target.setPrinterName(m_dvmode.printerName);
    // An empty name is passed on as well: it ends printing to a file that an earlier call had set.
    target.setOutputFileName(m_dvmode.outputFileName);
    target.setCopyCount(m_dvmode.copies);
    target.setPageOrientation(m_dvmode.orientation);
    target.setPageSize(m_dvmode.paperSize);
    target.setResolution(m_dvmode.printQuality);
}

void CDlg::ShowHelp()
{
    piAction = ActionHelp;
    if (m_HelpFile.isEmpty())
        return;
    // The help is a page of the desktop's viewer; it opens at its start whatever the
    // command, context or keyword.
    ShellOpen::open(m_HelpFile, QFileInfo(m_HelpFile).absolutePath());
}

// Gives the message for a dialog error code. An empty result means that the code is unknown, which
// HandleDlgError turns into an exception.
QString CDlg::errorText(long errCode)
{
    switch (errCode) {
    case -32768:
        return QStringLiteral("The function failed to load the dialog box");
    case 20476:
        return QStringLiteral("The buffer at which the member lpstrFile points is too small");
    case 20477:
        return QStringLiteral("Filename is invalid");
    case 20478:
        return QStringLiteral("An attempt to subclass a list box failed due to insufficient memory");
    case 24574:
        return QStringLiteral("No fonts exist");
    case 28660:
        return QStringLiteral("The [devices] section of the registry doesn't contain an entry for the requested printer");
    case 28661:
        return QStringLiteral("The PrintDlg function failed when it attempted to create an information context");
    case 28662:
        return QStringLiteral("Data in the DevMode and DevNames data structures describe two different printers");
    case 28663:
        return QStringLiteral("A default printer doesn't exist");
    case 28664:
        return QStringLiteral("No printer device drivers were found");
    case 28665:
        return QStringLiteral("The PrintDlg function failed during initialization");
    case 28666:
        return QStringLiteral("The printer device driver failed to initialize a DevMode data structure");
    case 28667:
        return QStringLiteral("The PrintDlg function failed to load the specified printer's device driver");
    case 28668:
    case 28671:
        return QStringLiteral("The PDReturnDefault flag was set, but either the hDevMode or hDevNames field was nonzero");
    case 28669:
        return QStringLiteral("The CommonDialog function failed to parse the strings in the [devices] section of registry");
    case 28670:
        return QStringLiteral("Failed to load required resources");
    case 32751:
        return QStringLiteral("Call to Windows Help failed");
    case 32752:
        return QStringLiteral("Couldn't allocate memory for FileName or Filter property");
    case 32757:
        return QStringLiteral("The function was unable to lock the memory associated with a handle");
    case 32758:
        return QStringLiteral("The function was unable to allocate memory for internal data structures");
    case 32759:
        return QStringLiteral("The function failed to lock a specified resource");
    case 32760:
    case 32762:
        return QStringLiteral("The function failed to load a specified string");
    case 32761:
        return QStringLiteral("The function failed to load a specified resource");
    case 32765:
        return QStringLiteral("The function failed during initialization");
    default:
        return {};
    }
}

// Ends a dialog that brought no usable answer. Codes 0 and cdlCancel both count as a cancel;
// another code takes its text from errorText and is shown in a message box, or throws
// ComponentError when it has no text.
void CDlg::HandleDlgError(long errCode)
{
    long code = errCode;
    QString text;
    if (code == 0 || code == cdlCancel) {
        // Set on a cancel of whichever dialog ran, not just the print dialog; ShowPrinter clears
        // it before it starts.
        m_PrintCancelled = true;
        // A cancelled open dialog returns before m_CancelError is looked at, so it shows no
        // message.
        if (piAction == ActionOpen) {
            m_OpenCancelled = true;
            return;
        }
        // With m_CancelError set, the code becomes non-zero and the cancel is announced below;
        // otherwise code 0 ends the method quietly.
        if (m_CancelError) {
            code = cdlCancel;
            text = QStringLiteral("Cancel was selected");
        } else {
            code = 0;
        }
    } else {
        text = errorText(code);
        if (text.isEmpty())
            throw ComponentError(code, QStringLiteral("Application-defined or object-defined error"),
                                 QStringLiteral("CommonDialog"));
    }
    if (code == 0)
        return;
    SystemMessageBox::show(nullptr, text, MsgBoxStyle::Exclamation, QStringLiteral("Printer Error"));
}
