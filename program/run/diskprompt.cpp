/*
 * Puts together the texts a run or a reader of a spanned archive shows about its disks, and asks
 * the one question that may offer a third button. Apart from ask(), which shows a message box and
 * may tell the engine to skip a disk, the functions only build text from their arguments and
 * change nothing. The texts about room on a disk share small helpers that name parts and kept
 * files, and their wording turns on whether the previous backup or only an older set is affected.
 * File names and paths are escaped as they are put in.
 */
#include "program/run/diskprompt.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <utility>

namespace DiskPrompt {

// Explains all three buttons itself, which is why ask() adds no further explanation when parts are
// missing by name. The folder is shown as an absolute path even when archivePath is relative.
QString missingParts(const QStringList &names, const QString &archivePath)
{
    return QStringLiteral("These parts of the archive are not in its folder: ") +
           ShownName::escaped(names.join(QStringLiteral(", "))) + QStringLiteral(".\r\n\r\nCopy them into ") +
           ShownName::escaped(QFileInfo(archivePath).absolutePath()) +
           QStringLiteral(" and press OK; Read without them reads what the other parts hold; Cancel stops.");
}

// True only for OK, meaning that the caller may look for the disk again. Skipping returns false
// just as Cancel does; the difference is left in the engine by SkipDisk(), so a caller must not
// take false alone for a cancelled operation.
bool ask(QWidget *owner, ZipEngine &engine, const QString &request)
{
    constexpr int style = MsgBoxStyle::OKCancel | MsgBoxStyle::Exclamation;
    // With nothing to skip, the plain two-button box is enough and the engine is left untouched.
    if (!engine.DiskSkippable())
        return MManipulateMsgBox::MessageBox(owner, request, style) == MsgBoxStyle::OK;
    // Missing parts known by name mean files absent from a folder, not a disk to exchange, so both
    // the added sentence and the button's label depend on this.
    const bool byName = !engine.MissingParts().isEmpty();
    const QString text = byName ? request
                                : request + QStringLiteral("\r\n\r\nSkip this disk reads what the other disks hold; "
                                                           "Cancel stops.");
    const int answer = MManipulateMsgBox::MessageBoxWithButton(
        owner, text, style, QMessageBox::Ignore, byName ? QStringLiteral("Read without them") : QStringLiteral("Skip this disk"));
    if (answer == MsgBoxStyle::Ignore)
        engine.SkipDisk();
    return answer == MsgBoxStyle::OK;
}

// Number 0 asks for the last disk of the set, and only then does asker change the wording. With
// number 3, no disc, and both drive and backup given, the text is "Please insert disk #3", then a
// line with the drive and the backup, four blanks apart.
QString insertDisk(qint32 number, bool disc, const QString &drive, const QString &backup, Asker asker)
{
    QString request;
    if (number == 0)
        request = (asker == Asker::Viewer ? QStringLiteral("This zip file is part of a multiple disks zip file. ")
                                          : QStringLiteral("This zip file is part of a multidisk zip file. ")) +
                  (disc ? QStringLiteral("Please insert the last disc of the set.")
                        : QStringLiteral("Please insert the last disk of the set."));
    else
        request = (disc ? QStringLiteral("Please insert disc #") : QStringLiteral("Please insert disk #")) +
                  QString::number(number);
    // Collected first so that the line break and the blanks between appear only when there is
    // something to show: an empty drive or backup leaves no label behind.
    QStringList where;
    if (!drive.isEmpty())
        where << QStringLiteral("Drive: ") + ShownName::escaped(drive);
    if (!backup.isEmpty())
        where << QStringLiteral("Backup: ") + ShownName::escaped(backup);
    return where.isEmpty() ? request : request + QStringLiteral("\r\n") + where.join(QStringLiteral("    "));
}

QString wholeArchivesBeside(const QStringList &names)
{
    const QString shown = ShownName::escaped(names.join(QStringLiteral(", ")));
    // The single arg() fills both places of %1 in the singular sentence. Any count but one takes
    // the plural, so the caller is expected to pass at least one name.
    return names.size() == 1
        ? QStringLiteral("This disk also holds %1, a whole archive: to see the backup it holds, Cancel and open %1.").arg(shown)
        : QStringLiteral("This disk also holds %1, whole archives: to see the backups they hold, Cancel and open one of "
                         "them.").arg(shown);
}

namespace {

// "part 2" or "parts 2, 3", and their names, of the parts by number.
std::pair<QString, QString> partsNamed(const QMap<int, QString> &parts)
{
    QStringList numbers;
    QStringList names;
    // QMap iterates in ascending key order, so the numbers are sorted and the names follow in the
    // same order.
    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        numbers << QString::number(part.key());
        names << ShownName::escaped(QFileInfo(part.value()).fileName());
    }
    return {(numbers.size() == 1 ? QStringLiteral("part ") : QStringLiteral("parts ")) + numbers.join(QStringLiteral(", ")),
            names.join(QStringLiteral(", "))};
}

} // namespace

// The result is a continuation of another message: it begins with a blank and is empty when
// nothing takes up room. Each non-empty argument adds one phrase to takers; these are then joined
// into a sentence, and the closing advice is picked by whose files are involved.
QString roomTaken(const QString &setAside, const QString &previous, const QMap<int, QString> &previousParts,
                  bool createNewKeeps, const QStringList &others, const QMap<int, QString> &olderParts,
                  bool olderAside, const QMap<int, QString> &unfinishedParts)
{
    QStringList takers;
    // olderAside decides whose files both setAside and previous are, here in the wording and again
    // below in the advice.
    const QString aside = olderAside ? QStringLiteral("an older set of this backup") : QStringLiteral("the previous backup");
    if (!setAside.isEmpty())
        takers << aside + QStringLiteral(", which this run set aside on it as ") +
                      ShownName::escaped(QFileInfo(setAside).fileName());
    if (!previous.isEmpty())
        takers << aside + QStringLiteral(", ") + ShownName::escaped(QFileInfo(previous).fileName()) +
                      QStringLiteral(", which this run keeps");
    if (!previousParts.isEmpty()) {
        const auto [numbers, names] = partsNamed(previousParts);
        takers << numbers + QStringLiteral(" of this backup's previous set (") + names +
                      (createNewKeeps ? QStringLiteral("), which Create New File keeps")
                                      : QStringLiteral("), which this run keeps"));
    }
    if (!olderParts.isEmpty()) {
        const auto [numbers, names] = partsNamed(olderParts);
        takers << numbers +
                      (olderParts.size() == 1 ? QStringLiteral(" of an older set of this backup (")
                                              : QStringLiteral(" of this backup's older sets (")) +
                      names + QStringLiteral("), which it keeps");
    }
    if (!unfinishedParts.isEmpty()) {
        const auto [numbers, names] = partsNamed(unfinishedParts);
        takers << numbers + QStringLiteral(" of a run of this backup that did not finish (") + names +
                      QStringLiteral("), which could not be deleted");
    }
    if (!others.isEmpty()) {
        // Keeps the message short: of five files the first three are named, followed by "2 more".
        constexpr qsizetype shown = 3;
        QStringList names;
        for (qsizetype i = 0; i < std::min(shown, others.size()); ++i)
            names << ShownName::escaped(others[i]);
        if (others.size() > shown)
            names << QStringLiteral("%1 more").arg(others.size() - shown);
        takers << QStringLiteral("files this backup did not write (") + names.join(QStringLiteral(", ")) +
                      QStringLiteral("), which it never removes");
    }
    if (takers.isEmpty())
        return {};
    // The last phrase is taken off so that "and" can stand before it: one gives "A", two give "A
    // and B", three give "A, B, and C". The phrases hold commas of their own, hence the comma
    // before the final "and".
    const QString last = takers.takeLast();
    const QString taken = takers.isEmpty()      ? last
                          : takers.size() == 1 ? takers.first() + QStringLiteral(" and ") + last
                                               : takers.join(QStringLiteral(", ")) + QStringLiteral(", and ") + last;
    // The previous backup is tested first and wins when an older set is on the disk too, since its
    // loss matters more in the advice. Unfinished parts and foreign files count for neither, so
    // with those alone Cancel is offered without a promise about kept sets.
    const bool previousHere = ((!setAside.isEmpty() || !previous.isEmpty()) && !olderAside) || !previousParts.isEmpty();
    const bool olderHere = ((!setAside.isEmpty() || !previous.isEmpty()) && olderAside) || !olderParts.isEmpty();
    return QStringLiteral(" Its room is taken by ") + taken +
           (previousHere ? QStringLiteral(": insert a disk with more room, or Cancel to keep the previous backup as it was.")
            : olderHere  ? QStringLiteral(": insert a disk with more room, or Cancel to keep its older sets as they were.")
                         : QStringLiteral(": insert a disk with more room, or Cancel."));
}

// For a disk that cannot take the part because a kept file already has the name it would be
// written under; number is that of the kept part.
QString partKept(int number, const QString &path, bool older)
{
    return QStringLiteral("This disk holds part %1 of ").arg(number) +
           (older ? QStringLiteral("an older set of this backup") : QStringLiteral("this backup's previous set")) +
           QStringLiteral(" under the name of this part, ") + ShownName::escaped(QFileInfo(path).fileName()) +
           QStringLiteral(", which this run keeps: insert another disk, or Cancel.");
}

namespace {

// The kept sets' files on the disk in the drive, each as it is, by name.
QString keptFilesOnDisk(const QList<PendingArchive::KeptFile> &files)
{
    QStringList named;
    // Each entry contains a comma itself, so the entries are joined with ", and " to keep them
    // apart, even when there are more than two.
    for (const PendingArchive::KeptFile &file : files)
        named << file.called +
                     (file.setAside ? QStringLiteral(", which this run set aside on it as ") : QStringLiteral(", ")) +
                     ShownName::escaped(QFileInfo(file.path).fileName());
    return named.join(QStringLiteral(", and "));
}

// Whether any of the files is of the previous backup.
bool ofPrevious(const QList<PendingArchive::KeptFile> &files)
{
    // One file of the previous backup among older ones is enough; an empty list gives false.
    return std::any_of(files.cbegin(), files.cend(), [](const PendingArchive::KeptFile &file) { return file.previous; });
}

} // namespace

// The question put before kept files are removed. The part number is filled in before the file
// names are appended, so that a "%1" within a file name is not taken for a place to fill. The
// warning, and what Cancel promises, follow from whether any listed file belongs to the previous
// backup; fits chooses between saying that this disk will do and telling the user to have more
// disks ready, with room as the size shown.
QString removeForRoom(qint32 part, const QList<PendingArchive::KeptFile> &files, bool fits, qint64 room)
{
    const bool previous = ofPrevious(files);
    return QStringLiteral("The disk in the drive has no room for part %1 of the new set. To make room, the run would "
                          "remove from it ")
               .arg(part) +
           keptFilesOnDisk(files) +
           (previous ? QStringLiteral(". From then on the previous backup is not whole until the new set is finished on "
                                      "all its disks.\r\n\r\n")
                     : QStringLiteral(". From then on that set is not whole; nothing of the previous backup is "
                                      "removed.\r\n\r\n")) +
           (fits ? QStringLiteral("The rest of the new set fits on this disk once they are removed.")
                 : QStringLiteral("The rest of the new set may need more than the %1 this disk then has: have the "
                                  "disks for it at hand.")
                       .arg(QLocale().formattedDataSize(std::max<qint64>(room, 0)))) +
           QStringLiteral("\r\n\r\nYes removes them and goes on; No keeps them and asks for a disk with more room; ") +
           (previous ? QStringLiteral("Cancel stops and keeps the previous backup whole.")
                     : QStringLiteral("Cancel stops and removes nothing."));
}

// The message for a scheduled run that left the kept files alone. With bytesLeft 5000 and room
// 3000 it says that the rest, of up to 5000 bytes, is not known to fit in the 3000 bytes. Sizes
// are given in plain bytes here, and a negative room is shown as 0.
QString keptForRoom(qint32 part, const QList<PendingArchive::KeptFile> &files, qint64 bytesLeft, qint64 room)
{
    // Negative stands for an unknown size; 0 is a real size and is printed.
    const QString left = bytesLeft < 0 ? QStringLiteral("of a size not known")
                                       : QStringLiteral("of up to %1 bytes").arg(bytesLeft);
    return QStringLiteral("The disk in the drive has no room for part %1 of the new set, and the run did not remove "
                          "from it ")
               .arg(part) +
           keptFilesOnDisk(files) + QStringLiteral(": the rest of the new set, ") + left +
           QStringLiteral(", is not known to fit in the %1 bytes their removal would leave, and a scheduled run "
                          "removes them only when it needs no other disk. ")
               .arg(std::max<qint64>(room, 0)) +
           (ofPrevious(files) ? QStringLiteral("The previous backup is kept whole")
                              : QStringLiteral("They are kept as they were")) +
           QStringLiteral("; run the backup by hand, or give it an empty disk.");
}

// Covers two outcomes in which the files stay: the user chose to keep them and the run goes on, or
// the run was stopped before the removal.
QString keptAsAnswered(const QList<PendingArchive::KeptFile> &files, bool stopped)
{
    const bool previous = ofPrevious(files);
    const QString whose = previous ? QStringLiteral("the previous backup's files") : QStringLiteral("the files of an older set of this backup");
    // The phrase was written for the middle of a sentence, so its first letter is raised when it
    // opens one.
    if (!stopped)
        return whose.left(1).toUpper() + whose.mid(1) + QStringLiteral(" on the disk in the drive were kept, as asked.");
    return QStringLiteral("The run was stopped before it removed ") + whose +
           (previous ? QStringLiteral(" on the disk in the drive: the previous backup is kept whole.")
                     : QStringLiteral(" on the disk in the drive: nothing was removed."));
}

QStringList failedSetDisks(const QList<int> &parts, bool discs)
{
    QStringList lines;
    // The part's number serves as the disk's number as well: part 2 on discs gives "Disc 2 holds
    // part 2 of this failed backup". Lines keep the order of parts, and an empty list gives none.
    for (const int part : parts)
        lines << (discs ? QStringLiteral("Disc %1") : QStringLiteral("Disk %1")).arg(part) +
                     QStringLiteral(" holds part %1 of this failed backup, which cannot be restored: erase it before "
                                    "it takes another backup.")
                         .arg(part);
    return lines;
}

} // namespace DiskPrompt
