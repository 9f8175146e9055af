#include "program/run/backup.h"

#include "platform/clock/clock.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/destinationfilesystem.h"
#include "platform/system/regionalformat.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipdirectory.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipentrysource.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/run/archiverecord.h"
#include "program/run/destinationpaths.h"
#include "program/run/diskindrive.h"
#include "program/run/pendingarchive.h"
#include "program/settings/generaloptions.h"
#include "program/store/modfreespace.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/systemhelpers.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>

#include <cerrno>
#include <functional>
#include <optional>
#include <dirent.h>
#include <sys/stat.h>

namespace modCommon {

namespace {

const QString RemovableHint = QStringLiteral("\r\n\r\nIf this is a removable drive, check \r\nthat a disk is present.");

bool unattended()
{
    return RunState::InScheduled;
}

// A failure the run reports: an error line, and in a manual run also the box.
void reportCritical(QWidget *main, const QString &text)
{
    Trace(text, true, true);
    if (!unattended())
        MManipulateMsgBox::MessageBox(main, text, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation | MsgBoxStyle::SystemModal,
                                      QStringLiteral("Critical Condition"));
}

// Native writing cannot start: the box is shown in a manual run; an unattended run,
// which nobody watches, logs it instead.
void reportNativeProblem(QWidget *main, const QString &text)
{
    if (unattended()) {
        Trace(text, true, true);
        return;
    }
    MManipulateMsgBox::MessageBox(main, text, MsgBoxStyle::OKOnly | MsgBoxStyle::Critical,
                                  QStringLiteral("Missing or invalid reference"));
}

// Creates one missing level through the door (never through another user's link on the
// way, nor in a folder another user has where others can write); 0 when the folder exists
// afterwards, else the system's error (ELOOP for such a link or folder, ENOENT when the
// folder above it is missing: only one level is made).
int makeLevel(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return 0;
    if (!QFileInfo(QFileInfo(QDir::cleanPath(folder)).path()).isDir())
        return ENOENT;
    SharedFolderFile::Refusal refused;
    if (SharedFolderFile::makeFolder(folder, refused, SharedFolderFile::Within::Destination))
        return 0;
    return errno;
}

// Whether the destination folder may be used: a folder on its way (the base folder, a
// custom or dated folder) that another user has in a folder others can write, where he
// may have made it before the run came to, is refused with his name, and nothing is made
// or written in it. Judged before any level is made.
bool destinationUsable(QWidget *main, const QString &folder)
{
    const SharedFolderFile::Refusal refused =
        folder.isEmpty() ? SharedFolderFile::Refusal() : SharedFolderFile::destinationRefusal(folder);
    if (refused.kind != SharedFolderFile::Refusal::OthersFolderInShared)
        return true;
    reportCritical(main, SharedFolderFile::refusalText(QStringLiteral("The destination folder"), QDir::cleanPath(folder),
                                                       refused) +
                             QStringLiteral(" Backup Aborted!"));
    return false;
}

// Makes one missing level as makeLevel() does, and holds the folder made or found there
// (see DestinationFolder); null when it is not there to use.
std::unique_ptr<SharedFolderFile::Folder> heldLevel(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    if (!QFileInfo(QFileInfo(path).path()).isDir())
        return nullptr;
    auto held = std::make_unique<SharedFolderFile::Folder>(path, SharedFolderFile::Within::Destination);
    return held->isOpen() && !held->refused().refused() ? std::move(held) : nullptr;
}

// Runs step until it reports no system error. On an error an unattended run logs the
// error (logText) and stops; a manual run asks with Abort, Retry and Ignore, and logs the
// error when it gives up. True to go on.
bool whileFailing(QWidget *main, const std::function<int()> &step, const std::function<QString(int)> &boxText,
                  const std::function<QString(int)> &logText, int style)
{
    for (;;) {
        const int error = step();
        if (error == 0)
            return true;
        if (unattended()) {
            Trace(logText(error), true, true);
            return false;
        }
        const int answer = MManipulateMsgBox::MessageBox(main, boxText(error) + RemovableHint, style);
        if (answer == MsgBoxStyle::Ignore)
            return true;
        if (answer != MsgBoxStyle::Retry) {
            Trace(logText(error), true, true);
            return false;
        }
    }
}

// Whether the file system the archive goes to takes the names the run gives there, judged
// before anything is made or written: each folder it is to make on the way (the base
// folder's last level, a custom or dated folder) and the archive's own name, and that name
// told apart from the names its folder holds where the file system does not tell case apart.
bool namesTaken(QWidget *main, const QString &folder, const QString &fileName)
{
    QFileInfo existing(QDir::cleanPath(folder));
    QStringList made;
    while (!existing.isDir() && !existing.isRoot()) {
        made.prepend(existing.fileName());
        existing = QFileInfo(existing.path());
    }
    const DestinationFileSystem disk = DestinationFileSystem::of(existing.filePath());
    QString refusal;
    for (const QString &level : std::as_const(made)) {
        if (refusal.isEmpty())
            refusal = disk.refusedNameText(QStringLiteral("The folder name"), level);
    }
    if (refusal.isEmpty())
        refusal = disk.refusedNameText(QStringLiteral("The archive's name"), fileName);
    if (refusal.isEmpty() && made.isEmpty() && !disk.caseSensitive()) {
        const SharedFolderFile::Folder held(existing.filePath());
        const QString other = ArchiveName::differingOnlyInCase(fileName, held.names(QStringLiteral("*")));
        if (!other.isEmpty())
            refusal = disk.caseClash(fileName, other);
    }
    if (refusal.isEmpty())
        return true;
    reportCritical(main, refusal + QStringLiteral(" Backup Aborted!"));
    return false;
}

// The base folder, asked about (or logged, with its path) while it cannot be made.
bool makeBaseFolder(QWidget *main, const QString &base)
{
    return whileFailing(
        main, [&base] { return makeLevel(base); },
        [&base](int error) {
            return QStringLiteral("Cannot write to media!\r\n\r\n") + ShownName::escaped(SharedFolderFile::folderProblem(base, error));
        },
        [&base](int error) {
            return QStringLiteral("The destination folder ") + base + QStringLiteral(" cannot be created: ") +
                   SharedFolderFile::folderProblem(base, error);
        },
        MsgBoxStyle::AbortRetryIgnore | MsgBoxStyle::Exclamation);
}

// Reads the folder that is to hold the archive as a directory search does: a missing
// file or folder is no error, a folder that cannot be read is. The system's error, or 0.
int probe(const QString &archivePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(archivePath).absolutePath());
    DIR *dir = ::opendir(folder.constData());
    if (dir) {
        ::closedir(dir);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

// The folder that is to hold the archive, asked about (or logged) while it cannot be read:
// the level of its path at fault and why.
bool probeDestination(QWidget *main)
{
    const QString folder = QFileInfo(OUTFILE).absolutePath();
    const auto text = [&folder](int error) {
        return QStringLiteral("The folder ") + folder + QStringLiteral(" that is to hold the archive cannot be used: ") +
               SharedFolderFile::folderProblem(folder, error);
    };
    return whileFailing(
        main, [] { return probe(OUTFILE); }, [&text](int error) { return ShownName::escaped(text(error)); }, text,
        MsgBoxStyle::AbortRetryIgnore);
}

// " on " the date " at " the time, in the user's short date and long time.
QString startTime()
{
    const QDateTime now = Clock::now();
    return QStringLiteral(" on ") + QLocale().toString(now.date(), RegionalFormat::shortDateFormat()) +
           QStringLiteral(" at ") + RegionalFormat::longTime(now.time());
}

void addSources(QWidget *main, ZipEngine &engine)
{
    QWidget &sources = NamedControls::require(main, QStringLiteral("lstSource"));
    for (int row = 0; row < NamedControls::itemCount(sources); ++row)
        engine.AddFileSpec(NamedControls::itemText(sources, row));
}

QString startLine()
{
    const QString when = startTime();
    if (unattended())
        return QStringLiteral("Starting Scheduled backup ") + modProfile::ZVBFile + when;
    if (RunState::InQuickBackup)
        return QStringLiteral("Starting QUICK BACKUP") + when;
    return QStringLiteral("Starting Manual backup ") + modProfile::ZVBFile + when;
}

// The entry names the sources' folders are stored under.
QStringList sourceEntries(QWidget *main, const ZipEngine &engine)
{
    QStringList entries;
    QWidget &sources = NamedControls::require(main, QStringLiteral("lstSource"));
    for (int row = 0; row < NamedControls::itemCount(sources); ++row) {
        const QString spec = NamedControls::itemText(sources, row);
        const QFileInfo info(spec);
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        entries << ZipEntrySource::entryNameFor(folder, true, engine.StorePaths());
    }
    return entries;
}

// The folder the archive is written in, opened once to look in it: what is found there is
// what that folder holds, whatever is put later in its place or on its path.
SharedFolderFile::Folder destinationFolder()
{
    return SharedFolderFile::Folder(QDir::cleanPath(QFileInfo(OUTFILE).absolutePath()));
}

// The files of this configuration's archive besides the one being written, which no
// backup takes in: the archive with its pieces, and its own copies with theirs.
QStringList ownArchiveFiles(const QString &fileName, const QList<int> &own)
{
    const auto folder = destinationFolder();
    const QString front = OUTFILE.chopped(QFileInfo(OUTFILE).fileName().size());
    QStringList archives{fileName};
    for (const int number : own)
        archives << ArchiveName::copyName(fileName, number);
    QStringList files;
    for (const QString &archive : std::as_const(archives)) {
        // With the old sets runs cut short left aside under hidden names.
        QStringList sets{archive, QFileInfo(ArchiveName::earlierPreviousName(archive)).fileName()};
        sets << ArchiveName::previousNamesFound(folder, archive);
        for (const QString &set : std::as_const(sets)) {
            files << front + set;
            for (const QString &piece : ArchiveName::setPieces(folder, set))
                files << front + piece;
        }
    }
    return files;
}

// The names of the pieces that the split set whose last piece is the archive `name` in
// `folder` counts and that do not lie beside it; none when the set is whole.
QStringList missingPieces(const SharedFolderFile::Folder &folder, const QString &name)
{
    const int count = ArchiveName::pieceCount(folder, name);
    const QMap<int, QString> found = ArchiveName::setPieces(folder, name);
    QStringList missing;
    for (int n = 1; n <= count; ++n) {
        if (!found.contains(n))
            missing << ZipSplitSink::splitPieceName(name, n);
    }
    return missing;
}

// Why the archive under the name cannot be refreshed, as the log says it: a part of a set
// spanned over disks, a split set with pieces missing, or else another's (the record does
// not know it). Empty when it can be. One its seal proves as it was written (`sealed`) is an
// archive of one file, none of a set.
QString unrefreshable(const SharedFolderFile::Folder &folder, const QString &fileName, bool partOfSpannedSet,
                      bool inPlace, bool sealed, bool foreign)
{
    const QString front = QStringLiteral("The archive ") + OUTFILE;
    const QString after = QStringLiteral(": a new archive is made from the sources, and the old one is kept as a "
                                         "numbered copy, as Create New File keeps it.");
    if (partOfSpannedSet || (!sealed && ZipDirectory::isPieceOfSet(OUTFILE))) {
        // A part without end records that count pieces before it is the first or a middle part of a spanned set.
        if (partOfSpannedSet || inPlace || ArchiveName::pieceCount(folder, fileName) == 0)
            return front + QStringLiteral(" is a part of a set spanned over disks, which cannot be refreshed") + after;
        if (const QStringList missing = missingPieces(folder, fileName); !missing.isEmpty())
            return front + QStringLiteral(" is a split set with pieces missing (") + missing.join(QStringLiteral(", ")) +
                   QStringLiteral("), which cannot be refreshed") + after;
    }
    if (foreign)
        return front + QStringLiteral(" is not one this backup wrote, which it cannot refresh") + after;
    return {};
}

// The action of cmbIfExist for an archive (or numbered copies of it) already there:
// false when the run is not to go on; else `plan` says what becomes of the old archive
// once the new one is in place.
// `within`: the folder the run writes under (the destination's base folder), whose
// folders the record's entries are looked for in.
bool applyExistingFileAction(QWidget *main, const QString &fileName, const QStringList &entries,
                             const QString &within, PendingArchive::Plan &plan)
{
    const SharedFolderFile::Folder folder = destinationFolder();
    QMap<int, QString> copies;
    for (const QString &name : folder.names(QStringLiteral("*"))) {
        const int number = ArchiveName::copyNumber(fileName, name);
        if (number >= 0)
            copies.insert(number, name);
    }
    const bool archiveExists = QFileInfo::exists(OUTFILE);
    // Numbered past every name that looks like a copy, the configuration's or not.
    const int lastCopy = copies.isEmpty() ? 0 : copies.lastKey();
    plan.copy = DestinDir + ArchiveName::copyName(fileName, lastCopy + 1);
    QMap<int, QString> paths;
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy)
        paths.insert(copy.key(), DestinDir + copy.value());
    const ArchiveRecord::Holdings holdings =
        ArchiveRecord::holdings(modProfile::ZVBFile, OUTFILE, paths, entries, within);
    if (!holdings.unreadable.isEmpty())
        Trace(QStringLiteral("The record of the archives this backup wrote, in ") + modProfile::ZVBFile + u' ' +
                  holdings.unreadable + QStringLiteral(": this run takes no file under the name ") + OUTFILE +
                  QStringLiteral(" for its own, and deletes none of them."),
              true, true);
    plan.ownCopies = holdings.ownCopies;
    plan.copiesWritten = holdings.copiesWritten;
    plan.oldIdentity = holdings.archive;
    plan.oldFile = holdings.archiveFile;
    plan.oldPieces = holdings.archivePieces;
    plan.recordChange = {OUTFILE, holdings.owned(), holdings.gone, holdings.pieces, holdings.goneElsewhere, holdings.seals};
    // The files of a set spanned over disks are known on whichever disk is in the drive.
    plan.recordChange.disk = plan.inPlace ? QString() : holdings.disk;
    plan.recordChange.drive = holdings.disk;
    QWidget &action = NamedControls::require(main, QStringLiteral("cmbIfExist"));
    // An emptied box keeps every copy, as 0 does.
    const auto keepLast = [main] {
        return NamedControls::text(NamedControls::require(main, QStringLiteral("KeepLast"))).toInt();
    };
    if (!archiveExists && copies.isEmpty()) {
        // Nothing here to keep; the sets of a spanned archive on other disks are kept by
        // Create New File all the same, and counted for "Keep last".
        plan.keepOld = NamedControls::listIndex(action) == 0;
        plan.keepLast = plan.keepOld ? keepLast() : 0;
        return true;
    }
    // Another's archive under the name is kept aside, whatever the action: it is neither
    // replaced, nor updated, nor counted among this configuration's copies.
    plan.foreignOld = archiveExists && holdings.archive.isEmpty() && !holdings.archiveIsPart;
    // Others' archives under its names are kept and never counted: said once a run.
    if (!holdings.others.isEmpty())
        Trace(QStringLiteral("Files under the name ") + OUTFILE +
                  QStringLiteral(" that this backup did not write, or that were changed since, are kept and not "
                                 "counted among its copies: ") +
                  holdings.others.join(QStringLiteral(", ")),
              false, true);
    switch (NamedControls::listIndex(action)) {
    case 0:
        // The old archive becomes the next numbered copy, and only the newest KeepLast
        // copies are kept.
        plan.keepOld = true;
        plan.totalFiles = int(plan.ownCopies.size()) + (archiveExists && !plan.foreignOld ? 1 : 0);
        plan.keepLast = keepLast();
        return true;
    case 1:
        // The archive the new one replaces goes, wherever another moved it under the name.
        plan.replacedCopy = holdings.lastCopy;
        return true;
    case 2:
        // A refresh keeps what the old archive holds. Where it cannot update the old archive
        // (another's is under the name, or it is spanned over disks, or written in place),
        // the new archive is made from the sources and the old one is kept as Create New
        // File keeps it, no copy deleted: a warning, which the run's end says again. A split
        // set whose pieces all lie beside it is updated as a whole and replaced by the
        // updated set.
        plan.unrefreshed = unrefreshable(folder, fileName, holdings.archiveIsPart, plan.inPlace,
                                        holdings.seals.contains(holdings.archive), plan.foreignOld);
        if (!plan.unrefreshed.isEmpty())
            Trace(plan.unrefreshed, true, true);
        plan.refresh = plan.unrefreshed.isEmpty();
        plan.keepOld = !plan.refresh;
        return true;
    case 3:
        reportCritical(main, QStringLiteral("File ") + OUTFILE + QStringLiteral(" already exists , Backup Aborted!"));
        return false;
    case 4:
        if (unattended()) {
            Trace(QStringLiteral("File ") + OUTFILE +
                      QStringLiteral(" already exists!  (Cannot prompt in scheduled backup)."),
                  true, true);
            return false;
        }
        plan.replacedCopy = holdings.lastCopy;
        return MManipulateMsgBox::MessageBox(main, QStringLiteral("Overwrite existing ") + ShownName::escaped(OUTFILE) + u'?',
                                             MsgBoxStyle::YesNo | MsgBoxStyle::Question |
                                                 MsgBoxStyle::DefaultButton2) == MsgBoxStyle::Yes;
    default:
        return true;
    }
}

// Whether the new archive may be written beside the old one it replaces or updates. Where
// the destination lacks the room, a manual run asks whether the old one goes first (Yes);
// No and Cancel keep it and stop the run, as an unattended run stops: before anything is
// written.
bool roomBesidePrevious(QWidget *main, PendingArchive::Plan &plan)
{
    const PendingArchive::RoomBeside room = PendingArchive::roomBeside(plan);
    if (!room.lacking())
        return true;
    if (unattended()) {
        Trace(PendingArchive::roomBesideFailure(plan, room), true, true);
        return false;
    }
    if (MManipulateMsgBox::MessageBox(main, PendingArchive::roomBesideQuestion(plan, room),
                                      MsgBoxStyle::YesNoCancel | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2) !=
        MsgBoxStyle::Yes) {
        Trace(PendingArchive::roomBesideKept(plan.archive), true, true);
        return false;
    }
    QStringList lines;
    const bool removed = PendingArchive::removePrevious(plan, lines);
    for (const QString &line : std::as_const(lines))
        Trace(line, !removed, true);
    return removed;
}

} // namespace

QString DestinationMoved()
{
    if (!DestinationFolder || !DestinationFolder->isOpen() || DestinationFolder->atItsPath())
        return {};
    const QString now = DestinationFolder->currentPath();
    return QStringLiteral("The destination folder ") + DestinationFolder->path()
        + QStringLiteral(" was moved or replaced during the run (its path no longer leads to the folder the run "
                         "wrote into): the new archive was not put in place")
        + (now.isEmpty() || now == DestinationFolder->path() ? QString() : QStringLiteral(" (that folder is now ") + now + u')')
        + u'.';
}

ZipEngine *MainEngine(const QString &name)
{
    QWidget *main = ProgramWindows::mainWindow();
    return main ? main->findChild<ZipEngine *>(name) : nullptr;
}

void LogStart()
{
    Trace(startLine(), false, true);
}

bool Backup()
{
    CWaitCursor wait;
    QWidget *main = ProgramWindows::mainWindow();
    ZipEngine *engine = MainEngine(QStringLiteral("XZip"));
    if (!main || !engine)
        return false;
    // The run's journal and its result are kept beside the configuration's file.
    if (modProfile::ZVBFile.isEmpty()) {
        reportCritical(main, QStringLiteral("The backup has not been saved to a file, Backup Aborted!"));
        return false;
    }
    const QString fileName = NamedControls::text(NamedControls::require(main, QStringLiteral("txtFileName")));
    if (!ArchiveName::isPlain(fileName)) {
        Trace(QStringLiteral("The archive's file name \"") + fileName +
                  QStringLiteral("\" is not a plain file name with an extension, Backup Aborted!"),
              true, true);
        return false;
    }
    if (ArchiveName::isTooLong(fileName)) {
        reportCritical(main, QStringLiteral("The archive's file name is too long (%1 bytes; at most %2), Backup Aborted!")
                                 .arg(QFile::encodeName(fileName).size())
                                 .arg(ArchiveName::LongestName));
        return false;
    }

    CDRWNativeWrite *cd = modFreeSpace::CDRWPage();
    const bool nativeWrite = cd && cd->NativeWrite() != 0;
    // The destination's base folder, below which the run sees the folders it wrote in.
    QString baseFolder;
    if (nativeWrite) {
        const auto *general = main->findChild<GeneralOptions *>(QStringLiteral("GeneralOptions"));
        const QString temp = general ? general->PathForTempText() : QString();
        if (temp.isEmpty()) {
            reportNativeProblem(main, QStringLiteral("Native Writing must have a temporary location defined!"));
            return false;
        }
        if (!QFileInfo(temp).isDir()) {
            reportNativeProblem(main, QStringLiteral("The temporary folder for native writing does not exist: ") + temp);
            return false;
        }
        // Others who can write the folder could foresee the names of the run's files there:
        // they are made in a folder of the run's own inside it.
        QString folder = temp;
        if (SharedFolderFile::othersCanWrite(temp)) {
            NativeFolder = std::make_unique<SharedFolderFile::PrivateFolder>(temp, QStringLiteral("pendrel"));
            if (!NativeFolder->isMade()) {
                reportNativeProblem(main, QStringLiteral("The temporary folder for native writing ") + temp
                                              + QStringLiteral(" cannot be written: ") + NativeFolder->errorString());
                return false;
            }
            folder = NativeFolder->path();
        }
        OUTFILE = DestinationRule::withTrailingSeparator(folder) + fileName;
    } else {
        const DestinationRule::Settings settings = DestinationRule::Settings::fromWindow(main);
        if (settings.custom && !DestinationRule::staysInside(settings.customName)) {
            Trace(QStringLiteral("The custom directory name \"") + settings.customName +
                      QStringLiteral("\" leads outside the destination, Backup Aborted!"),
                  true, true);
            return false;
        }
        const QString folder = DestinationRule::folder(settings, DestinationRule::Use::Run);
        // Nothing is written into the folder of a drive whose disk is out.
        if (!DiskInDrive::awaited(main, settings.baseDir) || !namesTaken(main, folder, fileName) ||
            !destinationUsable(main, folder) ||
            !makeBaseFolder(main, DestinationRule::withTrailingSeparator(settings.baseDir)))
            return false;
        baseFolder = settings.baseDir;
        // The folders below are made one level each and silently: when one cannot be
        // made, the zip fails and says so.
        if (settings.custom && settings.dated && !settings.orChosen)
            makeLevel(DestinationRule::withTrailingSeparator(settings.baseDir) + settings.customName);
        DestinDir = DestinationRule::withTrailingSeparator(folder);
        OUTFILE = DestinationRule::archive(settings);
        // The archive's folder is made and held in one walk, for the run to work in it by its
        // descriptor; a set spanned over disks, which are exchanged at its path, holds none.
        if (ZipSplitSink::spannedLayout(engine->SpanningMode(), OUTFILE))
            makeLevel(folder);
        else
            DestinationFolder = heldLevel(folder);
    }

    // A set of pieces cannot extract itself: the engine writes it as an ordinary zip file,
    // and every piece, line and window names it so.
    QString archiveName = fileName;
    if (!engine->SelfExtractorModule().isEmpty() && engine->WritesPieces(OUTFILE)) {
        archiveName = ArchiveName::baseName(fileName) + QStringLiteral(".zip");
        OUTFILE = QFileInfo(OUTFILE).path() + u'/' + archiveName;
    }

    main->setWindowTitle(QStringLiteral("Creating file list..."));
    Trace(QStringLiteral("Creating file list..."));
    addSources(main, *engine);
    main->setWindowTitle(QStringLiteral("Doing the backup..."));

    if (!probeDestination(main))
        return false;
    QStringList earlier;
    const bool earlierFinished = PendingArchive::finishEarlierRun(modProfile::ZVBFile, OUTFILE, earlier);
    const QString refusal = earlierFinished ? QString() : earlier.takeLast();
    for (const QString &line : std::as_const(earlier))
        Trace(line, true, true);
    if (!earlierFinished) {
        reportCritical(main, refusal + QStringLiteral(", Backup Aborted!"));
        return false;
    }
    QString writeTo = OUTFILE;
    engine->setLeftOutFiles({});
    engine->setExistingSeal({});
    engine->setExistingPieceSeals({});
    if (nativeWrite) {
        // The archive and the pieces of an earlier split archive; errors are passed over.
        ArchiveName::removeSet(OUTFILE);
        QString failure;
        if (!PendingArchive::beginOnDiscs(modProfile::ZVBFile, failure)) {
            reportCritical(main, failure + QStringLiteral(", Backup Aborted!"));
            return false;
        }
    } else {
        PendingArchive::Plan plan;
        // The pieces of a spanned archive may be on disks taken out by the end.
        const std::optional<ZipSplitSink::Layout> spanned = ZipSplitSink::spannedLayout(engine->SpanningMode(), OUTFILE);
        plan.inPlace = spanned.has_value();
        plan.removableDisks = spanned == ZipSplitSink::SpannedRemovable;
        if (!applyExistingFileAction(main, archiveName, sourceEntries(main, *engine), baseFolder, plan))
            return false;
        engine->setLeftOutFiles(ownArchiveFiles(archiveName, plan.ownCopies.keys()));
        plan.configuration = modProfile::ZVBFile;
        plan.archive = OUTFILE;
        if (!roomBesidePrevious(main, plan))
            return false;
        QString failure;
        writeTo = PendingArchive::begin(plan, failure);
        if (writeTo.isEmpty()) {
            reportCritical(main, failure + QStringLiteral(", Backup Aborted!"));
            return false;
        }
        // An update knows the archive it starts from (under its working name, the same
        // file) by the seal that proves it the configuration's own, and a split set each
        // piece by its own.
        if (const FileDigest::Seal seal = plan.recordChange.seals.value(plan.oldIdentity); plan.refresh && seal.valid()) {
            engine->setExistingSeal(seal.text());
            QStringList pieceSeals;
            for (const QString &piece : plan.recordChange.pieces.value(plan.oldIdentity))
                pieceSeals << plan.recordChange.seals.value(piece).text();
            engine->setExistingPieceSeals(pieceSeals);
        }
    }
    if (const QString unjournaled = PendingArchive::unjournaled(); !unjournaled.isEmpty())
        Trace(unjournaled, true, true);
    for (const QString &line : PendingArchive::freeDisk())
        Trace(line, false, true);

    engine->setArchivePath(writeTo);
    engine->StartZip();
    return true;
}

bool SoundResult(int code)
{
    return code == ZipResult::Success || code == ZipResult::CompletedWithWarnings ||
           code == ZipResult::CompletedWithErrors;
}

bool FilesLeftOut(int code)
{
    return code == ZipResult::CompletedWithErrors;
}

bool Preview(bool bCalcCompSize)
{
    CWaitCursor wait;
    QWidget *main = ProgramWindows::mainWindow();
    ZipEngine *engine = MainEngine(QStringLiteral("XZip"));
    if (!main || !engine)
        return false;
    main->setWindowTitle(QStringLiteral("Creating file list..."));
    Trace(QStringLiteral("Starting Preview of ") + modProfile::ZVBFile + startTime(), false, true);
    Trace(QStringLiteral("Creating file list..."));
    addSources(main, *engine);
    main->setWindowTitle(QStringLiteral("Doing the preview...") +
                         (bCalcCompSize ? QStringLiteral(" (With Size Calculation)")
                                        : QStringLiteral(" (Without Size Calculation)")));
    const int code = engine->StartPreview(bCalcCompSize);
    if (SoundResult(code))
        return true;
    MManipulateMsgBox::MessageBox(main, ZipEngine::CodeText(0, code), MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
    return false;
}

} // namespace modCommon
