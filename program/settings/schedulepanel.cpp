/*
 * Builds the controls that choose between manual and scheduled backup and set its times, for the
 * main window or the wizard, and keeps them consistent. The constructor creates the controls under
 * fixed object names, sets their first values, lays them out and connects the signals last. Daily
 * and the weekday boxes clear one another under two guard flags, enableSchedule greys or frees the
 * whole frame, and markChanged reports an edit only in the main window. After a load,
 * ShowDeferredState puts the enabled states right.
 */
#include "program/settings/schedulepanel.h"

#include "platform/system/regionalformat.h"
#include "program/schedule/clsscheduleinfo.h"
#include "program/store/mainwindowlink.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/ui/backcolour.h"
#include "program/ui/changemarking.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/timefields.h"
#include "program/ui/updown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

template<class Control>
Control *named(Control *control, const QString &name)
{
    control->setObjectName(name);
    return control;
}

template<class Control>
Control *named(Control *control, const char *name)
{
    return named(control, QString::fromLatin1(name));
}

} // namespace

SchedulePanel::SchedulePanel(QWidget *parent, Host host) : QWidget(parent), m_host(host)
{
    const bool main = host == Host::MainWindow;
    // These fields and chkDeferred are created only for the main window, so code that serves both
    // hosts must test before it touches them.
    if (main) {
        setObjectName(QStringLiteral("picWhen"));
        lblLastSuccessful = named(new QLabel(QStringLiteral("Last successful backup:"), this), "lblLastSuccessful");
        LastSuccessful = named(new QLineEdit(this), "LastSuccessful");
        LastSuccessful->setReadOnly(true);
        LastSuccessful->setFrame(false);
        BackColour::set(*LastSuccessful, BackColour::buttonFace());
    }
    // Radio buttons exclude one another within one parent. This pair belongs to the panel,
    // optAlways and optEach to frSchedule, so choosing a kind of time leaves Manual and Scheduled
    // as they are.
    OptManual[0] = named(new QRadioButton(QStringLiteral("Manual"), this),
                         NamedControls::arrayMemberName(QStringLiteral("OptManual"), 0));
    OptManual[1] = named(new QRadioButton(QStringLiteral("Scheduled"), this),
                         NamedControls::arrayMemberName(QStringLiteral("OptManual"), 1));
    OptManual[0]->setChecked(true);
    if (main)
        chkDeferred = named(new QCheckBox(QStringLiteral("Deferred"), this), "chkDeferred");

    frSchedule = named(new QGroupBox(QStringLiteral("Schedule"), this), "frSchedule");
    optAlways = named(new QRadioButton(frSchedule), "optAlways");
    optAlways->setChecked(true);
    lblAlwaysAt = named(new QLabel(QStringLiteral("Always at:"), frSchedule), "lblAlwaysAt");
    dtAlwaysAt = named(new QTimeEdit(frSchedule), "dtAlwaysAt");
    dtAlwaysAt->setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
    // Qt's date and time pickers count in UTC unless told: these show local time.
    dtAlwaysAt->setTimeSpec(Qt::LocalTime);
    TimeFields::takeDigitsWhereClicked(*dtAlwaysAt);
    optEach = named(new QRadioButton(frSchedule), "optEach");
    lblEach = named(new QLabel(QStringLiteral("Or every:"), frSchedule), "lblEach");
    txEvery = named(new QLineEdit(frSchedule), "txEvery");
    txEvery->setMaximumWidth(60);
    modFunctions::AcceptOnlyNumbers(txEvery);
    UpDownEvery = named(new UpDown(frSchedule), "UpDownEvery");
    UpDownEvery->setRange(1, clsScheduleInfo::LongestInterval);
    UpDownEvery->setBuddy(txEvery);
    cmbEvery = named(new QComboBox(frSchedule), "cmbEvery");
    cmbEvery->setEditable(true);
    cmbEvery->setInsertPolicy(QComboBox::NoInsert);
    cmbEvery->addItems({QStringLiteral("Months"), QStringLiteral("Weeks"), QStringLiteral("Days"),
                        QStringLiteral("Hours"), QStringLiteral("Minutes")});
    // The wizard's list shows "Days" without an entry chosen: the store counts that as days.
    if (main) {
        cmbEvery->setCurrentIndex(2);
    } else {
        // The order matters: setting the index to -1 empties the edit field, so the text must
        // follow.
        cmbEvery->setCurrentIndex(-1);
        cmbEvery->setEditText(QStringLiteral("Days"));
    }
    Label3 = named(new QLabel(QStringLiteral("Begins on Save or application Start-up"), frSchedule), "Label3");
    lblWhen = named(new QLabel(QStringLiteral("When:"), frSchedule), "lblWhen");
    chkDaily = named(new QCheckBox(QStringLiteral("Daily"), frSchedule), "chkDaily");
    Label4 = named(new QLabel(QStringLiteral("Or only on:"), frSchedule), "Label4");
    const QStringList days = {QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                              QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                              QStringLiteral("Saturday")};
    // The boxes count from 1, Sunday being 1 and Saturday 7, while the list of names counts from
    // 0; the object names carry the boxes' numbers.
    for (int index = 1; index <= WeekdayCount; ++index)
        chkDays[index] = named(new QCheckBox(days.at(index - 1), frSchedule),
                               NamedControls::arrayMemberName(QStringLiteral("chkDays"), index));
    chkNotBefore = named(new QCheckBox(QStringLiteral("Do not run before"), frSchedule), "chkNotBefore");
    dtNotBefore = named(new QDateEdit(frSchedule), "dtNotBefore");
    dtNotBefore->setDisplayFormat(RegionalFormat::shortDateFormat());
    dtNotBefore->setCalendarPopup(true);
    dtNotBefore->setTimeSpec(Qt::LocalTime);
    TimeFields::takeDigitsWhereClicked(*dtNotBefore);
    chkRequired = named(new QCheckBox(QStringLiteral("Required"), frSchedule), "chkRequired");
    chkRetryAfterError = named(new QCheckBox(QStringLiteral("Retry After Error"), frSchedule), "chkRetryAfterError");
    // At load Manual is chosen: the schedule's controls wait, the Deferred box does not.
    for (QWidget *control : frSchedule->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->setEnabled(false);

    auto *schedule = new QGridLayout(frSchedule);
    schedule->addWidget(optAlways, 0, 0);
    schedule->addWidget(lblAlwaysAt, 0, 1);
    schedule->addWidget(dtAlwaysAt, 0, 2);
    schedule->addWidget(optEach, 1, 0);
    schedule->addWidget(lblEach, 1, 1);
    auto *every = new QHBoxLayout;
    every->setSpacing(2);
    every->addWidget(txEvery);
    every->addWidget(UpDownEvery);
    every->addWidget(cmbEvery);
    every->addWidget(Label3);
    every->addStretch();
    schedule->addLayout(every, 1, 2, 1, 4);
    schedule->addWidget(lblWhen, 2, 1);
    schedule->addWidget(chkDaily, 2, 2);
    schedule->addWidget(Label4, 3, 1);
    auto *weekdays = new QGridLayout;
    // Four boxes to a row: Sunday to Wednesday, 1 to 4, fill row 0, and Thursday, 5, gets row 4 /
    // 4 = 1 and column 4 % 4 = 0.
    for (int index = 1; index <= WeekdayCount; ++index)
        weekdays->addWidget(chkDays[index], (index - 1) / 4, (index - 1) % 4);
    schedule->addLayout(weekdays, 3, 2, 2, 4);
    schedule->addWidget(chkNotBefore, 5, 1, 1, 2);
    schedule->addWidget(dtNotBefore, 5, 3);
    schedule->addWidget(chkRequired, 6, 1, 1, 2);
    schedule->addWidget(chkRetryAfterError, 6, 3);
    schedule->setColumnStretch(5, 1);

    auto *choice = new QHBoxLayout;
    choice->addWidget(OptManual[0]);
    choice->addWidget(OptManual[1]);
    choice->addStretch();
    auto *layout = new QVBoxLayout(this);
    if (main) {
        auto *top = new QHBoxLayout;
        top->addWidget(lblLastSuccessful);
        top->addWidget(LastSuccessful, 1);
        layout->addLayout(top);
        // Follows the stretch added above, so the box stands at the right end of the row.
        choice->addWidget(chkDeferred);
    }
    layout->addLayout(choice);
    layout->addWidget(frSchedule);
    layout->addStretch();

    // Connected only now, so that the first values set above start no reaction. A switch makes
    // both buttons emit toggled, and the test of on leaves one reaction for the pair. toggled also
    // fires when code sets a button, not only on a click.
    for (int index = 0; index < 2; ++index) {
        connect(OptManual[index], &QRadioButton::toggled, this, [this, index](bool on) {
            if (on)
                OptManual_Click(index);
        });
    }
    // Calls DoChanged directly, since markChanged is silent in the wizard: an edited interval is
    // reported in both hosts.
    connect(txEvery, &QLineEdit::textChanged, this, [this] { modCommon::DoChanged(window()); });
    connect(chkDaily, &QCheckBox::toggled, this, &SchedulePanel::chkDaily_Click);
    for (int index = 1; index <= WeekdayCount; ++index)
        connect(chkDays[index], &QCheckBox::toggled, this, [this, index] { chkDays_Click(index); });
    // The wizard's other schedule controls have no reactions: editing them marks nothing.
    if (!main)
        return;
    for (QRadioButton *option : {optAlways, optEach}) {
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                markChanged();
        });
    }
    connect(dtAlwaysAt, &QDateTimeEdit::dateTimeChanged, this, &SchedulePanel::markChanged);
    // The unit and Retry After Error have no reactions of their own, but an edit of
    // them is a change like any other (else closing would drop it unasked).
    connect(cmbEvery, &QComboBox::currentTextChanged, this, &SchedulePanel::markChanged);
    connect(chkRetryAfterError, &QCheckBox::toggled, this, &SchedulePanel::markChanged);
    connect(chkRequired, &QCheckBox::toggled, this, &SchedulePanel::markChanged);
    connect(chkNotBefore, &QCheckBox::toggled, this, &SchedulePanel::chkNotBefore_Click);
    connect(dtNotBefore, &QDateTimeEdit::dateTimeChanged, this, &SchedulePanel::markChanged);
    connect(chkDeferred, &QCheckBox::toggled, this, &SchedulePanel::chkDeferred_Click);
}

void SchedulePanel::markChanged()
{
    if (m_host == Host::MainWindow)
        modCommon::DoChanged(window());
}

// The constructor disabled the children one by one, and Qt does not enable such a child along with
// its parent, so enabling the frame alone would leave them grey. Direct children are enough, as
// inner widgets follow the control that holds them.
void SchedulePanel::enableSchedule(bool on)
{
    for (QWidget *control : frSchedule->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        control->setEnabled(on);
    frSchedule->setEnabled(on);
}

// Index 0 is Manual, 1 is Scheduled. The schedule is freed here without regard to a ticked
// chkDeferred, so ShowDeferredState has to run after this to grey it again.
void SchedulePanel::OptManual_Click(int index)
{
    const bool on = index == 1;
    enableSchedule(on);
    if (chkDeferred)
        chkDeferred->setEnabled(on);
    markChanged();
}

void SchedulePanel::chkDaily_Click()
{
    // Clearing a weekday runs chkDays_Click, which would untick Daily again; InchkDaily stops
    // that. When InChkDays is set the change came from a weekday box, and the days must keep their
    // ticks.
    if (!InChkDays) {
        InchkDaily = true;
        for (int index = 1; index <= WeekdayCount; ++index)
            chkDays[index]->setChecked(false);
        InchkDaily = false;
    }
    markChanged();
}

void SchedulePanel::chkDays_Click(int)
{
    // Ticking Monday while Daily is set clears Daily, whose reaction sees InChkDays and leaves
    // Monday ticked; without the flag Monday would be lost at once. Unticking the last day does
    // not bring Daily back, so all the boxes may be clear.
    if (!InchkDaily) {
        InChkDays = true;
        chkDaily->setChecked(false);
        InChkDays = false;
    }
    markChanged();
}

void SchedulePanel::chkNotBefore_Click()
{
    dtNotBefore->setEnabled(chkNotBefore->isChecked());
    markChanged();
}

void SchedulePanel::chkDeferred_Click()
{
    // The store ticks the box from the file's status while loading: deferring then would
    // write that status back into the file. The load ends with ShowDeferredState.
    if (modProfile::InInitialize)
        return;
    // The cast gives null when the window is no MainWindowLink, and then nothing is deferred.
    if (auto *link = dynamic_cast<MainWindowLink *>(window()))
        link->DoDefer();
}

// Derives the enabled states from both choices and marks no change. Scheduled and deferred greys
// the schedule and locks both option buttons, leaving chkDeferred enabled; scheduled alone frees
// everything; manual alone greys the schedule and chkDeferred. It needs chkDeferred, so it is for
// the main window's panel only.
void SchedulePanel::ShowDeferredState()
{
    const bool scheduled = OptManual[1]->isChecked();
    const bool deferred = chkDeferred->isChecked();
    enableSchedule(scheduled && !deferred);
    chkDeferred->setEnabled(scheduled);
    OptManual[0]->setEnabled(!deferred);
    OptManual[1]->setEnabled(!deferred);
}
