#pragma once

#include <QDialog>
#include <QString>

class QAbstractItemView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class ZipEngine;

// "Unzip files": what the archive viewer restores and where. The dialog shows the
// settings of the viewer's zip engine and, when "&Restore" is accepted, writes the
// entries to take, the folder, the folder options, the skip rules and the password back
// into it; it extracts nothing itself. The limits set through "&Filters..." serve this
// dialog's restore only: the dialog shows that they are set, and takes them out of the
// engine again when it is unloaded. The folder is remembered per user
// ("LastExtractDir") when the dialog is unloaded (deleted). The caller makes a new one,
// owned by the viewer, for every restore.
class frmUnzip : public QDialog
{
    Q_OBJECT

public:
    explicit frmUnzip(QWidget *owner = nullptr);
    ~frmUnzip() override;

    // Runs the dialog modally over its owner. ListFiles is the viewer's list of entries.
    // True when "&Restore" was accepted: the engine then holds every restore setting.
    bool ShowForm(ZipEngine &XZip, const QAbstractItemView &ListFiles);

    // The outcome: "0" while the dialog is open, "1" once "&Restore" was accepted.
    QString Tag() const { return m_Tag; }

    QLabel *lblExtractDirectory;
    QLineEdit *txtExtractDirectory;
    QToolButton *cmdBrowse;
    QGroupBox *frFiles;
    QRadioButton *optSelected[3];
    QPlainTextEdit *txtFilesToProcess;
    QGroupBox *fraFolders;
    QCheckBox *chkProcessSubFolders;
    QCheckBox *chkPreservePaths;
    QGroupBox *fraSkipping;
    QCheckBox *chkSkipIfExisting;
    QCheckBox *chkSkipIfNotExisting;
    QCheckBox *chkSkipIfOlderDate;
    QCheckBox *chkSkipIfOlderVersion;
    QGroupBox *fraDefaultPassword;
    QLabel *lblDefaultPassword;
    QLineEdit *txtDefaultPassword;
    QPushButton *cmdExtract;
    QPushButton *cmdFilters;
    QPushButton *cmdCancel;
    QLabel *lblFiltersSet;

signals:
    // The viewer's status line is to show text.
    void UpdateStatus(const QString &text);

private:
    void LoadExtractProperties(const QAbstractItemView &ListFiles);
    void LoadFolderProperties();
    void LoadSkippingProperties();
    void LoadFileProperties(const QAbstractItemView &ListFiles);
    void UpdateExtractParameters();
    void cmdExtract_Click();
    void cmdBrowse_Click();
    void cmdFilters_Click();
    void ShowFiltersSet();
    void Form_Unload();

    QString m_Tag = QStringLiteral("0");
    ZipEngine *xCurrentZip = nullptr;
};
