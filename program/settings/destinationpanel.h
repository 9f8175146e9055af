#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDown;

// Where the archive of the open configuration goes (the main window's "picTo"): its file
// name, the destination folder with an optional custom and/or dated subfolder, what a run
// does when the archive exists, and how many earlier copies it keeps. The store reads and
// writes the controls by name; the handlers run on the program's assignments as on the
// user's edits, and act on the window that holds the panel.
class DestinationPanel : public QWidget
{
    Q_OBJECT

public:
    explicit DestinationPanel(QWidget *parent = nullptr);

    // Paints the custom name box red while a custom folder is on and has no name, else
    // white.
    void SetCustCol();

    void chkCustom_Click();
    void cmdReset_Click();
    void cmbIfExist_Click();
    void cmdBrowse_Click();
    void txtDest_Change();
    // Gives the file name the extension of the archive the Zip page makes.
    void txtFileName_LostFocus();

    QLineEdit *txtFullPath;
    QLabel *lblFileName;
    QLineEdit *txtFileName;
    QLabel *lblDest;
    QLineEdit *txtDest;
    QPushButton *cmdBrowse;
    QLabel *lblDriveDescription;
    QLabel *lblIfExist;
    QComboBox *cmbIfExist;
    QLabel *lblKeepLast;
    QLineEdit *KeepLast;
    UpDown *updownKeepLast;
    QLabel *lblKeepLast2;
    QCheckBox *chkCustom;
    QGroupBox *fraCustDir;
    QLabel *lblCustomDir;
    QLineEdit *txtCusDir;
    QRadioButton *optAnd;
    QRadioButton *optOr;
    QCheckBox *chkDated;
    QLabel *lblSep;
    QComboBox *cmbSep;
    QPushButton *cmdReset;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // "And" or "Or" chosen: the other one is deselected and Dated Directories ticked.
    void optionChosen(QRadioButton *other);
    void txtCusDir_Change();
    // The preview rebuilt and the configuration marked changed.
    void previewChanged();
    void markChanged();
};
