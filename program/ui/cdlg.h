#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <array>

class QWidget;

// The program's common dialogs: a file to open, a file name to save under, a colour,
// a font, a printer with its settings, and the help file. The caller sets the
// properties a dialog reads, starts it, and reads the answer back from the properties;
// every property keeps its value from one dialog to the next. A cancel shows in
// OpenCancelled or PrintCancelled; failures are shown to the user, never passed on.
class CDlg
{
public:
    // Action
    static constexpr int ActionOpen = 1;
    static constexpr int ActionSave = 2;
    static constexpr int ActionColor = 3;
    static constexpr int ActionFont = 4;
    static constexpr int ActionPrint = 5;
    static constexpr int ActionHelp = 6;

    // Flags of the font dialog
    static constexpr long CF_PRINTERFONTS = 0x2;
    static constexpr long CF_EFFECTS = 0x100;
    static constexpr long CF_LIMITSIZE = 0x2000;
    static constexpr long CF_FIXEDPITCHONLY = 0x4000;
    static constexpr long CF_SCALABLEONLY = 0x20000;

    // Flags of the print dialog
    static constexpr long PD_SELECTION = 0x1;
    static constexpr long PD_PAGENUMS = 0x2;
    static constexpr long PD_NOSELECTION = 0x4;
    static constexpr long PD_NOPAGENUMS = 0x8;
    static constexpr long PD_COLLATE = 0x10;
    static constexpr long PD_PRINTTOFILE = 0x20;
    static constexpr long PD_DISABLEPRINTTOFILE = 0x80000;
    static constexpr long PD_HIDEPRINTTOFILE = 0x100000;
    static constexpr long PD_CURRENTPAGE = 0x400000;
    static constexpr long PD_NOCURRENTPAGE = 0x800000;

    // Orientation
    static constexpr int OrientationPortrait = 1;
    static constexpr int OrientationLandscape = 2;

    // Codes of dialogs that returned without an answer.
    static constexpr long cdlCancel = 32755;
    static constexpr long cdlBufferTooSmall = 20476;

    CDlg();

    QString FileName() const { return m_FileName; }
    void setFileName(const QString &value) { m_FileName = value; }
    QString FileTitle() const { return m_FileTitle; }
    void setFileTitle(const QString &value) { m_FileTitle = value; }
    QString DialogTitle() const { return m_DialogTitle; }
    void setDialogTitle(const QString &value) { m_DialogTitle = value; }
    // Pairs of a description and its patterns ("*.zip;*.exe"), all separated by "|".
    QString Filter() const { return m_Filter; }
    void setFilter(const QString &value) { m_Filter = value; }
    QString DefaultExt() const { return m_DefaultExt; }
    void setDefaultExt(const QString &value) { m_DefaultExt = value; }
    QString InitDir() const { return m_InitDir; }
    void setInitDir(const QString &value) { m_InitDir = value; }
    // 0x00BBGGRR: red in the low byte.
    long Color() const { return m_Color; }
    void setColor(long value) { m_Color = value; }
    long Flags() const { return m_Flags; }
    void setFlags(long value) { m_Flags = value; }
    QString FontName() const { return m_FontName; }
    void setFontName(const QString &value) { m_FontName = value; }
    bool FontBold() const { return m_FontBold; }
    void setFontBold(bool value) { m_FontBold = value; }
    bool FontItalic() const { return m_FontItalic; }
    void setFontItalic(bool value) { m_FontItalic = value; }
    bool FontStrikeThru() const { return m_FontStrikeThru; }
    void setFontStrikeThru(bool value) { m_FontStrikeThru = value; }
    bool FontUnderLine() const { return m_FontUnderLine; }
    void setFontUnderLine(bool value) { m_FontUnderLine = value; }
    int FromPage() const { return m_FromPage; }
    void setFromPage(int value) { m_FromPage = value; }
    int ToPage() const { return m_ToPage; }
    void setToPage(int value) { m_ToPage = value; }
    int Min() const { return m_Min; }
    void setMin(int value) { m_Min = value; }
    // 0 offers pages up to 65535.
    int Max() const { return m_Max; }
    void setMax(int value) { m_Max = value; }
    int Copies() const { return m_Copies; }
    void setCopies(int value) { m_Copies = value; }
    bool CancelError() const { return m_CancelError; }
    void setCancelError(bool value) { m_CancelError = value; }
    QString HelpFile() const { return m_HelpFile; }
    void setHelpFile(const QString &value) { m_HelpFile = value; }
    int HelpCommand() const { return m_HelpCommand; }
    void setHelpCommand(int value) { m_HelpCommand = value; }
    QString HelpKey() const { return m_HelpKey; }
    void setHelpKey(const QString &value) { m_HelpKey = value; }
    bool PrinterDefault() const { return m_PrinterDefault; }
    void setPrinterDefault(bool value) { m_PrinterDefault = value; }
    // From 1; 0 preselects the first pair too.
    int FilterIndex() const { return m_FilterIndex; }
    void setFilterIndex(int value) { m_FilterIndex = value; }
    long HelpContext() const { return m_HelpContext; }
    void setHelpContext(long value) { m_HelpContext = value; }
    float FontSize() const { return m_FontSize; }
    void setFontSize(float value) { m_FontSize = value; }
    // The longest chosen path the file dialogs take, in characters with a terminator.
    int MaxFileSize() const { return m_MaxFileSize; }
    void setMaxFileSize(int value) { m_MaxFileSize = qMax(2, value); }
    int Orientation() const { return m_Orientation; }
    void setOrientation(int value) { m_Orientation = value; }
    bool PrintCancelled() const { return m_PrintCancelled; }
    void setPrintCancelled(bool value) { m_PrintCancelled = value; }
    bool OpenCancelled() const { return m_OpenCancelled; }
    void setOpenCancelled(bool value) { m_OpenCancelled = value; }

    // The dialog started last; writing starts the dialog of the value (1 open without
    // owner, 2 save, 3 colour, 4 font, 5 print, 6 help), any other value none.
    int Action() const { return piAction; }
    void setAction(int value);

    // The save dialog, owned by the main window.
    void ShowSave();
    void ShowHelp();
    // The open dialog, owned by hwndOwner.
    void ShowOpen(QWidget *hwndOwner = nullptr);
    void ShowColor();
    // The print dialog, owned by the main window.
    void ShowPrinter();
    void ShowFont();

    // The text shown for a dialog failure code; empty for a code without one.
    static QString errorText(long errCode);

private:
    // The printer settings the last print dialog returned.
    struct DevMode
    {
        QString printerName;
        QPrinter::OutputFormat outputFormat = QPrinter::NativeFormat;
        QString outputFileName;
        int copies = 1;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QPageSize paperSize;
        int printQuality = 0;
    };

    void showFileDialog(bool save, QWidget *owner);
    void InitColors();
    void HandleDlgError(long errCode);

    QString m_FileName;
    QString m_FileTitle;
    QString m_DialogTitle;
    QString m_Filter;
    QString m_DefaultExt;
    QString m_InitDir;
    long m_Color = 0;
    long m_Flags = 0;
    QString m_FontName;
    bool m_FontBold = false;
    bool m_FontItalic = false;
    bool m_FontStrikeThru = false;
    bool m_FontUnderLine = false;
    int m_FromPage = 0;
    int m_ToPage = 0;
    int m_Min = 0;
    int m_Max = 0;
    int m_Copies = 0;
    bool m_CancelError = false;
    QString m_HelpFile;
    int m_HelpCommand = 0;
    QString m_HelpKey;
    bool m_PrinterDefault = false;
    int m_FilterIndex = 0;
    long m_HelpContext = 0;
    float m_FontSize = 0;
    int m_MaxFileSize = 256;
    int m_Orientation = 0;
    bool m_PrintCancelled = false;
    bool m_OpenCancelled = false;

    std::array<long, 16> alCustom{};
    bool fNotFirst = false;
    DevMode m_dvmode;
    int piAction = 0;
};
