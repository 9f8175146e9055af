#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class ZipEngine;

// "Self-extracting zip file options": whether the archive is a self-extracting program
// and, if so, its extractor module, title, messages, default folder, readme and icon.
// Each Zip page owns one, made on first use and destroyed with the page, so every host
// keeps the self-extractor settings of the file it loaded. No Cancel: OK (and Escape)
// hide it and every change stands.
class frmSfx : public QDialog
{
    Q_OBJECT

public:
    explicit frmSfx(QWidget *parent = nullptr);

    // Applies the enabling of the check box, fills the module list with its two entries
    // and chooses the 32-bit one, and puts in the default title and messages. The box,
    // folder, readme and icon stay as they are.
    void InitializeForm();
    // Ticked: the module file of the chosen entry and the texts go to the engine.
    // Otherwise the engine's module is emptied, which makes an ordinary zip file.
    void SetZip(ZipEngine &XZip) const;

    // Ticked (checked state 1).
    bool MakeSfx() const;
    // The module file of an entry position: 0 the 16-bit module, any other the 32-bit one.
    static QString ModuleFile(int position);
    // The name with the extension the archive will have: ".exe" for a self-extracting
    // archive, else ".zip". A name ending in the other extension (any case) has it
    // replaced, a name without the wanted one gets it appended; empty stays empty.
    static QString WithArchiveExtension(const QString &name, bool selfExtracting);

    QCheckBox *chkMakeSfx;
    QComboBox *cmbSelfBinModule;
    QGroupBox *fraStrings;
    QLineEdit *txtSWindowTitle;
    QPlainTextEdit *txtIntro;
    QPlainTextEdit *txtSuccess;
    QLineEdit *txtDefaultFolder;
    QToolButton *cmdBrowseUnzip;
    QLineEdit *txtReadme;
    QToolButton *cmbReadme;
    QLineEdit *txtIcon;
    QToolButton *cmdIcon;
    QPushButton *cmdOK;

private:
    void chkMakeSfx_Click();
    void cmdBrowseUnzip_Click();
    // The open-file dialog of the main window's shared common dialog; the chosen name, or
    // "" when cancelled.
    QString pickFile(const QString &filter, const QString &title);
};
