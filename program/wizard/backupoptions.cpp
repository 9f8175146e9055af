/*
 * Builds the page from two number rows and a frame of check boxes, then serves as a thin layer
 * over those controls. The properties read and write the controls directly, so there is no second
 * copy of a value to keep in step. Validate() judges the text that WarningPeriod() returns, and
 * the same constant limits the up-down control, the check and its message.
 */
#include "program/wizard/backupoptions.h"

#include "platform/profile/inifile.h"
#include "program/mainwindow/mainwindowpictures.h"
#include "program/store/appsettings.h"
#include "program/ui/twips.h"
#include "program/ui/updown.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

BackupOptions::BackupOptions(QWidget *parent)
    : OptionPageShell(QStringLiteral("BackupOptions"), QSize(3150, 2685), parent)
{
    placeHeading(QStringLiteral("Backup Options"), 1, QRect(105, 90, 480, 480), QRect(720, 165, 2300, 255),
                 MainWindowPictures::applicationPicture(32));
    auto label = [this](const char *name, const char *caption, const QRect &twips) {
        place(new QLabel(QString::fromLatin1(caption), this), QString::fromLatin1(name), twips, KeepNone);
    };
    // A period row: the caption, the box with its up-down control and the unit.
    auto row = [this, &label](const char *caption, const char *captionName, const char *boxName,
                              const char *upDownName, int maximum, const char *unit, const char *unitName, int top) {
        // All places in a row hang on `top`, in twips: with 600 the caption stands at 630, the box
        // at 900 and the unit at 930.
        label(captionName, caption, QRect(120, top + 30, 2000, 255));
        auto *box = place(new QLineEdit(QStringLiteral("0"), this), QString::fromLatin1(boxName),
                          QRect(120, top + 300, 300, 285), KeepHeight);
        auto *upDown = place(new UpDown(this), QString::fromLatin1(upDownName), QRect(420, top + 300, 240, 285),
                             KeepBoth);
        upDown->setRange(0, maximum);
        upDown->setBuddy(box);
        // Written again after the buddy is attached, so the row starts at "0" whatever attaching
        // did to the box.
        box->setText(QStringLiteral("0"));
        label(unitName, unit, QRect(720, top + 330, 1000, 255));
        return std::pair{box, upDown};
    };
    // The row hands back its box and up-down control as a pair, which std::tie stores in the two
    // members.
    std::tie(txWarningPeriod, UpDown1) = row("Warning period for scheduled backups ", "lblNotice", "txWarningPeriod",
                                             "UpDown1", modFunctions::LongestWarningPeriod, "(Seconds)", "lblSeconds",
                                             600);
    // The limit of 3000 minutes (50 hours) belongs to the up-down control; Validate() does not
    // look at this box.
    std::tie(txRequiredDelay, UpDown2) = row("Startup Delay for required backups", "lblDelay", "txRequiredDelay",
                                             "UpDown2", 3000, "(Minutes)", "lblMinutes", 1260);
    auto *ctlFrame1 = place(new QGroupBox(QStringLiteral("On completion"), this), QStringLiteral("ctlFrame1"),
                            QRect(120, 1950, 2900, 690), KeepNone);
    chkShowMessage = place(new QCheckBox(QStringLiteral("Display message"), ctlFrame1),
                           QStringLiteral("chkShowMessage"), QRect(120, 210, 2600, 225), KeepNone);
    chkShowSummary = place(new QCheckBox(QStringLiteral("Display Summary"), ctlFrame1),
                           QStringLiteral("chkShowSummary"), QRect(120, 435, 2600, 225), KeepNone);
    // The boxes stand below the frame's caption and its line, wherever the style draws
    // them: the frame grows down by as much, and rises where the page would end first.
    if (const int below = ctlFrame1->contentsRect().top() - chkShowMessage->y(); below > 0) {
        // Both boxes move by the same amount, which keeps the distance between them.
        for (QCheckBox *box : {chkShowMessage, chkShowSummary})
            box->move(box->x(), box->y() + below);
        // Taken before the frame is resized, since it measures the space under the contents at the
        // old height. QRect::bottom() is the last row inside, so this is one pixel more than the
        // margin itself.
        const int inset = ctlFrame1->height() - ctlFrame1->contentsRect().bottom();
        // With a frame 46 pixels high, contents from 20 to 42 and the first box at 14, `below` is
        // 6 and `inset` 4. If the second box then ends at 49, the height is the larger of 52 and
        // 53.
        const int height = qMax(ctlFrame1->height() + below, chkShowSummary->geometry().bottom() + inset);
        // The frame moves up only when its new height would pass the end of the page, one pixel's
        // worth of twips above 2685: with that end at 178 and a height of 53, a top of 130 becomes
        // 125.
        ctlFrame1->setGeometry(ctlFrame1->x(), qMin(ctlFrame1->y(), Twips::toPixels(2685 - 15) - height),
                               ctlFrame1->width(), height);
    }
    chkDisableMinorProgress = place(new QCheckBox(QStringLiteral("Disable Minor Progress"), this),
                                    QStringLiteral("chkDisableMinorProgress"), QRect(120, 2640, 2600, 225), KeepNone);
    // Never shown, but it still holds the value of the DisableMinorProgress property.
    chkDisableMinorProgress->hide();
    finishConstruction();
}

// The result is true when the rule is broken and false when the page may be accepted.
bool BackupOptions::Validate(bool ShowMessage, bool SetFocus)
{
    // Done first on every call, so both ways of passing leave the box painted as valid.
    paintValid(*txWarningPeriod);
    bool number = false;
    const double seconds = Profile::toNumber(WarningPeriod(), &number);
    // Text that is no number passes: "abc" returns false here, while "-1" goes on to the message.
    if (!number || (seconds >= 0 && seconds <= modFunctions::LongestWarningPeriod))
        return false;
    failRule({txWarningPeriod}, txWarningPeriod,
             QStringLiteral("The warning period must be from 0 to %1 seconds.").arg(modFunctions::LongestWarningPeriod),
             ShowMessage, SetFocus, 0, 0);
    return true;
}

QString BackupOptions::WarningPeriod() const { return txWarningPeriod->text(); }
// The text is stored as given, even out of range; Validate() is where a bad period is noticed.
void BackupOptions::setWarningPeriod(const QString &value) { txWarningPeriod->setText(value); }
QString BackupOptions::RequiredDelay() const { return txRequiredDelay->text(); }
void BackupOptions::setRequiredDelay(const QString &value) { txRequiredDelay->setText(value); }
int BackupOptions::DisableMinorProgress() const { return chkDisableMinorProgress->isChecked() ? 1 : 0; }
// Any number but 0 ticks the box, so a written 2 reads back as 1.
void BackupOptions::setDisableMinorProgress(int value) { chkDisableMinorProgress->setChecked(value != 0); }
int BackupOptions::ShowSummary() const { return chkShowSummary->isChecked() ? 1 : 0; }
void BackupOptions::setShowSummary(int value) { chkShowSummary->setChecked(value != 0); }
int BackupOptions::ShowMessage() const { return chkShowMessage->isChecked() ? 1 : 0; }
void BackupOptions::setShowMessage(int value) { chkShowMessage->setChecked(value != 0); }
