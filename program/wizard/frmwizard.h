#pragma once

#include "program/store/wizardlink.h"
#include "program/ui/changemarking.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class DestinationPanel;
class FileDrop;
class ImageList;
class MLListBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class SchedulePanel;
class SourcePanel;
class ThreedLine;

// The configuration wizard: builds a new configuration, or a one-off quick backup, in a
// sequence of steps shown one at a time. Every step's controls exist from load on and
// carry the names of the main window's panels and pages, so the store, the schedule
// writer, the summary, the configuration check and the tree marking reach them by name.
// While it is loaded the changed flag stands for the wizard's own edits: the main
// window's value is set aside and put back when the wizard unloads.
class frmWizard : public QDialog, public WizardLink
{
    Q_OBJECT
    Q_PROPERTY(bool m_DoBackup MEMBER m_DoBackup)

public:
    static constexpr short StepCount = 12;
    // The wizard types, by the index of their option button.
    enum WizardType : short { Quick = 0, Express = 1, Custom = 2 };
    // The directions of SetStep.
    static constexpr short Back = 1;
    static constexpr short Forward = 2;
    // The steps that differ between the types.
    static constexpr short TemplateStep = 1, SourceStep = 2, TargetStep = 3, ScheduleStep = 4, GeneralStep = 5,
                           LastPageStep = 10, SummaryStep = 11;

    explicit frmWizard(QWidget *parent = nullptr);
    ~frmWizard() override;

    // Makes the program load this window for the main window's wizard hook, and gives an
    // installation without a configurations' template folder the default quick backup.
    static void install();
    // Copies the default quick-backup file into the template folder (made when missing)
    // whenever no quick-backup file is there; one that is there stays as it is.
    static void PlaceQuickBackup(const QString &defaultFile);
    // The quick-backup file.
    static QString QuickBackupPath();

    // Shows step nStep after replacing it by the step the wizard type uses, which the
    // caller's variable then holds; nDirection is Back or Forward.
    void SetStep(short &nStep, short &nDirection);
    // The same by name, for the option pages and the configuration check.
    Q_INVOKABLE void SetStep(int nStep, int nDirection);
    // Makes nStep current and enables the navigation buttons for it.
    void FocusStep(QWidget *frame);
    void SetNavBtns(short nStep);
    // Spreads the visible step labels evenly down their panel.
    void SetLabelPositions();
    // Gives each step label the cursor of its step.
    void LoadCursors();
    // Installs the information tips of the wizard's controls and pages (updates them later).
    void CallSetupInfoTips();
    // Files dropped on the source step.
    void DropFiles(const QStringList &files);

    WizardType wizardType() const;

    // The step shown; 0 before the first step is set.
    short mnCurStep = 0;
    // Finish and Run may be pressed.
    bool mbFinishOK = false;
    // The template list's last accepted selection, -1 for none.
    short LastTemplate = -1;
    // The type whose defaults the steps hold, and the log name they gave.
    std::optional<WizardType> m_DefaultsType;
    QString m_DefaultLogFileName;

    QStackedWidget *stkSteps;
    QFrame *fraStep[StepCount];
    QFrame *picSteps;
    // Index 1 to 11, one a step; index 0 unused.
    QLabel *torvanelabel1[StepCount] = {};
    ThreedLine *ThreedLineVert;
    QFrame *picNav;
    ThreedLine *ThreedLineHorz;
    QPushButton *cmdNav[6];
    ImageList *imlDunmar;

    // Step 0.
    QLabel *lblStep[6];
    QLabel *lblIntro[2];
    QLabel *lblConfiguration;
    QLineEdit *txtConfiguration;
    QGroupBox *fraWizardType;
    QRadioButton *optWizardType[3];
    QLabel *lblWizardType[3];
    // Step 1 and step 11.
    MLListBox *Dunmar;
    MLListBox *dunmarSummary;
    // Steps 2 to 4.
    SourcePanel *picSource;
    DestinationPanel *picTarget;
    SchedulePanel *picSchedule;

protected:
    // Escape and the window manager's close run Cancel.
    void reject() override;
    // Closing the shown wizard runs Cancel; closing it after its modal show unloads it:
    // the main window's changed flag comes back.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildFrame();
    void buildWelcomeStep();
    void buildTemplateStep();
    void buildSourceStep();
    void buildTargetStep();
    void buildScheduleStep();
    void buildOptionPages();
    void buildSummaryStep();
    QFrame *stepFrame(short step, const QString &heading, int headingIndex, const QRect &headingPlace);
    void Form_Load();

    // The defaults of the chosen wizard type, applied when the wizard leaves step 0 with
    // another type than the last time.
    void SetDefaults();
    // The log file a new configuration of the typed name writes.
    QString DefaultLogFileName() const;
    void cmdNav_Click(int index);
    void optWizardType_Click(int index);
    void txtConfiguration_LostFocus();
    // The name rules of "Next" on step 0 (Express and Custom): true when the name is
    // refused, after telling the user.
    bool NameRefused();
    void cmdCancel_Click();
    void cmdFinish_Click();
    void cmdRun_Click();
    // Adds and selects the main window's row of the saved configuration (selects the
    // row that has its name already), and refreshes it from its file.
    void ListConfiguration(const QString &name);
    void torvanelabel1_Click(int index);
    void Dunmar_Click();
    void dunmarSummary_DblClick();
    void ShowHelp();
    // The wizard's unloading: the main window's changed flag comes back.
    void Unload();

    bool bTipsSetUp = false;
    // Held for as long as the wizard is loaded.
    std::optional<modCommon::ChangedFlagSetAside> m_changedSetAside;
    FileDrop *m_FileDrop = nullptr;
};
