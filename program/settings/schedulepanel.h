#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class UpDown;

// When the open configuration runs (the main window's "picWhen"): manual or scheduled, a
// time of day or an interval, every day or chosen weekdays, a date before which no run
// starts, whether a missed run is required and runs go on after an error, and whether
// the configuration is deferred. The scheduler reads and writes the controls by name; the
// handlers run on the program's assignments as on the user's edits. The main window's When
// tab and the wizard's schedule step each carry one.
class SchedulePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int WeekdayCount = 7;

    // Where the panel stands. The wizard's has no last successful run and no Deferred box,
    // starts with no interval unit chosen, and only an edit of the interval marks a
    // change there.
    enum class Host { MainWindow, Wizard };

    explicit SchedulePanel(QWidget *parent = nullptr, Host host = Host::MainWindow);

    // Manual (index 0) or Scheduled (index 1) chosen.
    void OptManual_Click(int index);
    void chkDaily_Click();
    void chkDays_Click(int index);
    void chkNotBefore_Click();
    // Hands the deferral to the main window, except while a configuration loads.
    void chkDeferred_Click();

    // The schedule frame, its controls and both Manual and Scheduled as the loaded
    // configuration wants them: disabled while it is deferred, else following Manual or
    // Scheduled. The store calls it at the end of every load.
    Q_INVOKABLE void ShowDeferredState();

    // Enables the frame and every control it holds.
    void enableSchedule(bool on);

    // The main window's only; null in the wizard.
    QLabel *lblLastSuccessful = nullptr;
    QLineEdit *LastSuccessful = nullptr;
    QCheckBox *chkDeferred = nullptr;
    QRadioButton *OptManual[2];
    QGroupBox *frSchedule;
    QRadioButton *optAlways;
    QLabel *lblAlwaysAt;
    QDateTimeEdit *dtAlwaysAt;
    QRadioButton *optEach;
    QLabel *lblEach;
    QLineEdit *txEvery;
    UpDown *UpDownEvery;
    QComboBox *cmbEvery;
    QLabel *Label3;
    QLabel *lblWhen;
    QCheckBox *chkDaily;
    QLabel *Label4;
    // Index 1 Sunday to 7 Saturday; index 0 unused.
    QCheckBox *chkDays[WeekdayCount + 1] = {};
    QCheckBox *chkNotBefore;
    QDateTimeEdit *dtNotBefore;
    QCheckBox *chkRequired;
    QCheckBox *chkRetryAfterError;

    // True while Daily clears the weekdays, and while a weekday clears Daily.
    bool InchkDaily = false;
    bool InChkDays = false;

private:
    // Marks the configuration changed, on the main window only.
    void markChanged();

    Host m_host;
};
