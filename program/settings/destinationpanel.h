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
// user's edits, and act on the window that holds the panel. The main window's To tab and
// the wizard's target step each carry one.
class DestinationPanel : public QWidget
{
    Q_OBJECT

public:
    // Where the panel stands. In the wizard the reset also empties the folder, And and Or
    // are plain option buttons, the existing-file action only sets the Zip page's grow
    // switch, and neither the number of copies, the dated switch nor the separator has a
    // reaction of its own.
    enum class Host { MainWindow, Wizard };

    explicit DestinationPanel(QWidget *parent = nullptr, Host host = Host::MainWindow);

    // Paints the custom name box red while a custom folder is on and has no name or a
    // name that leads outside the destination, else white.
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
    bool inWizard() const { return m_host == Host::Wizard; }
    // "And" or "Or" chosen: the other one is deselected and Dated Directories ticked.
    void optionChosen(QRadioButton *other);
    void txtCusDir_Change();
    // The preview rebuilt and the configuration marked changed.
    void previewChanged();
    void markChanged();

    Host m_host;
};
