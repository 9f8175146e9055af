/*
 * Holds a run back until the disk its configuration writes to is in the drive. The state of the
 * drive is looked up afresh on each pass, so an OK does not itself let the run go on: only a
 * lookup that finds no disk absent does. A scheduled run gets a single look, and each refusal is
 * logged before false is returned.
 */
#include "program/run/diskindrive.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/shownname.h"
#include "program/run/archiverecord.h"
#include "program/store/modprofile.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QFileInfo>

namespace DiskInDrive {

namespace {

// "disk STICKX (E002-0115)", or "disk" where the system told nothing of it.
QString diskInDriveNamed(const ArchiveRecord::AbsentDisk &absent)
{
    // Returned unescaped: the log line takes it as it is, and the message box text escapes it.
    return absent.shown.isEmpty() ? QStringLiteral("disk") : QStringLiteral("disk ") + absent.shown;
}

} // namespace

bool awaited(QWidget *owner, const QString &destination)
{
    for (;;) {
        const std::optional<ArchiveRecord::AbsentDisk> absent = ArchiveRecord::diskNotInDrive(modProfile::ZVBFile, destination);
        if (!absent)
            return true;
        const QString named = diskInDriveNamed(*absent);
        const QString failure = QStringLiteral("The ") + named + QStringLiteral(" that this backup writes to is not in the drive ") +
                                absent->drive + QStringLiteral(": nothing was written, Backup Aborted!");
        // A scheduled run ends here instead of putting up a question.
        if (RunState::InScheduled) {
            modCommon::Trace(failure + QStringLiteral(" The next run goes on once the disk is in the drive."), true, true);
            return false;
        }
        const QString request =
            QStringLiteral("Please insert the ") + ShownName::escaped(named) +
            QStringLiteral(", which this backup writes to: no disk is in the drive, and nothing is written in its "
                           "place.\r\nDrive: ") +
            ShownName::escaped(absent->drive) + QStringLiteral("    Backup: ") +
            ShownName::escaped(QFileInfo(modProfile::ZVBFile).completeBaseName());
        // Any answer but OK stops the run; OK falls through to the next look.
        if (MManipulateMsgBox::MessageBox(owner, request, MsgBoxStyle::OKCancel | MsgBoxStyle::Exclamation) !=
            MsgBoxStyle::OK) {
            modCommon::Trace(failure, true, true);
            return false;
        }
    }
}

} // namespace DiskInDrive
