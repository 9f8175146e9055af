#include "program/run/backup.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/clock.h"
#include "platform/system/regionalformat.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/zipsplitsink.h"
#include "program/run/archivename.h"
#include "program/run/destinationpaths.h"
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
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace modCommon {

namespace {

const QString RemovableHint = QStringLiteral("\r\n\r\nIf this is a removable drive, check \r\nthat a disk is present.");

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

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

// Creates one missing level; 0 when the folder exists afterwards, else the system's error.
int makeLevel(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return 0;
    if (::mkdir(QFile::encodeName(QDir::cleanPath(folder)).constData(), 0777) == 0 || errno == EEXIST)
        return 0;
    return errno;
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

// The base folder, asked about (or logged, with its path) while it cannot be made.
bool makeBaseFolder(QWidget *main, const QString &base)
{
    return whileFailing(
        main, [&base] { return makeLevel(base); }, [](int) { return QStringLiteral("Cannot write to media!"); },
        [&base](int error) {
            return QStringLiteral("The destination folder ") + base + QStringLiteral(" cannot be created: ") +
                   systemError(error);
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

bool probeDestination(QWidget *main)
{
    return whileFailing(
        main, [] { return probe(OUTFILE); }, systemError, systemError, MsgBoxStyle::AbortRetryIgnore);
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

// Moves an archive and its split pieces to another archive name; on a failure what was
// moved goes back. False when the archive could not be moved.
bool moveArchive(const QString &from, const QString &to)
{
    QList<QPair<QString, QString>> moved;
    const auto undo = [&moved] {
        for (const auto &[was, now] : moved)
            QFile::rename(now, was);
    };
    const QStringList pieces = ArchiveName::existingPieces(from);
    for (const QString &piece : pieces) {
        const QString target =
            ZipSplitSink::splitPieceName(to, QStringView(piece).right(2).toInt());
        if (QFileInfo::exists(target) || !QFile::rename(piece, target)) {
            undo();
            return false;
        }
        moved.append({piece, target});
    }
    if (QFileInfo::exists(to) || !QFile::rename(from, to)) {
        undo();
        return false;
    }
    return true;
}

// Deletes an archive with its split pieces; false when the archive itself stays.
bool removeArchive(const QString &path)
{
    for (const QString &piece : ArchiveName::existingPieces(path))
        QFile::remove(piece);
    return QFile::remove(path);
}

// Action 0: the old archive becomes the next numbered copy, and only the newest KeepLast
// copies are kept.
bool keepNumberedCopy(QWidget *main, const QString &fileName, const QMap<int, QString> &copies, bool archiveExists)
{
    const int totalFiles = int(copies.size()) + (archiveExists ? 1 : 0);
    int lastct = copies.isEmpty() ? 0 : copies.lastKey();
    const QString lastFile = ArchiveName::copyName(fileName, lastct + 1);
    // An emptied box keeps every copy, as 0 does.
    const int keepLast = NamedControls::text(NamedControls::require(main, QStringLiteral("KeepLast"))).toInt();
    if (keepLast > 0 && keepLast < totalFiles) {
        for (int n = lastct - keepLast + 1; n >= 0; n = lastct - keepLast + 1) {
            const QString copy = DestinDir + ArchiveName::copyName(fileName, n);
            if (!QFileInfo::exists(copy))
                break;
            if (!removeArchive(copy)) {
                Trace(QStringLiteral("Could not delete the old copy ") + copy, true, true);
                break;
            }
            --lastct;
        }
    }
    if (!archiveExists)
        return true;
    if (!moveArchive(OUTFILE, DestinDir + lastFile)) {
        reportCritical(main, QStringLiteral("Could not keep the old archive as ") + DestinDir + lastFile +
                                 QStringLiteral(", Backup Aborted!"));
        return false;
    }
    return true;
}

// Overwrite: the old archive is moved aside in its folder until the zip has ended.
bool setAside(QWidget *main)
{
    if (!QFileInfo::exists(OUTFILE))
        return true;
    const QString stem = DestinDir + u'.' + ArchiveName::baseName(QFileInfo(OUTFILE).fileName());
    QString aside = stem + QStringLiteral(".previous") + ArchiveName::extension(OUTFILE);
    for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral(".previous") + QString::number(n) + ArchiveName::extension(OUTFILE);
    if (!QFile::rename(OUTFILE, aside)) {
        reportCritical(main, QStringLiteral("Could not write to file!"));
        return false;
    }
    SetAsideArchive = aside;
    return true;
}

// The action of cmbIfExist for an archive (or numbered copies of it) already there.
bool applyExistingFileAction(QWidget *main, const QString &fileName)
{
    QMap<int, QString> copies;
    for (const QString &name : QDir(DestinDir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const int number = ArchiveName::copyNumber(fileName, name);
        if (number >= 0)
            copies.insert(number, name);
    }
    const bool archiveExists = QFileInfo::exists(OUTFILE);
    if (!archiveExists && copies.isEmpty())
        return true;
    switch (NamedControls::listIndex(NamedControls::require(main, QStringLiteral("cmbIfExist")))) {
    case 0:
        return keepNumberedCopy(main, fileName, copies, archiveExists);
    case 1:
        return setAside(main);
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
        if (MManipulateMsgBox::MessageBox(main, QStringLiteral("Overwrite existing ") + OUTFILE + u'?',
                                          MsgBoxStyle::YesNo | MsgBoxStyle::Question | MsgBoxStyle::DefaultButton2) !=
            MsgBoxStyle::Yes)
            return false;
        return setAside(main);
    default:
        return true;
    }
}

} // namespace

ZipEngine *MainEngine(const QString &name)
{
    QWidget *main = ProgramWindows::mainWindow();
    return main ? main->findChild<ZipEngine *>(name) : nullptr;
}

bool Backup()
{
    CWaitCursor wait;
    QWidget *main = ProgramWindows::mainWindow();
    ZipEngine *engine = MainEngine(QStringLiteral("XZip"));
    if (!main || !engine)
        return false;
    SetAsideArchive.clear();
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
        OUTFILE = DestinationRule::withTrailingSeparator(temp) + fileName;
    } else {
        const DestinationRule::Settings settings = DestinationRule::Settings::fromWindow(main);
        if (settings.custom && !DestinationRule::staysInside(settings.customName)) {
            Trace(QStringLiteral("The custom directory name \"") + settings.customName +
                      QStringLiteral("\" leads outside the destination, Backup Aborted!"),
                  true, true);
            return false;
        }
        if (!makeBaseFolder(main, DestinationRule::withTrailingSeparator(settings.baseDir)))
            return false;
        // The folders below are made one level each and silently: when one cannot be
        // made, the zip fails and says so.
        if (settings.custom && settings.dated && !settings.orChosen)
            makeLevel(DestinationRule::withTrailingSeparator(settings.baseDir) + settings.customName);
        const QString folder = DestinationRule::folder(settings, DestinationRule::Use::Run);
        makeLevel(folder);
        DestinDir = DestinationRule::withTrailingSeparator(folder);
        OUTFILE = DestinDir + fileName;
    }

    // A set of pieces cannot extract itself: the engine writes it as an ordinary zip file,
    // and every piece, line and window names it so.
    QString archiveName = fileName;
    if (!engine->SelfExtractorModule().isEmpty() && engine->WritesPieces(OUTFILE)) {
        archiveName = ArchiveName::baseName(fileName) + QStringLiteral(".zip");
        OUTFILE = QFileInfo(OUTFILE).path() + u'/' + archiveName;
    }

    main->setWindowTitle(QStringLiteral("Creating file list..."));
    Trace(startLine(), false, true);
    Trace(QStringLiteral("Creating file list..."));
    addSources(main, *engine);
    main->setWindowTitle(QStringLiteral("Doing the backup..."));

    if (!probeDestination(main))
        return false;
    if (nativeWrite) {
        // The archive and the pieces of an earlier split archive; errors are passed over.
        removeArchive(OUTFILE);
    } else if (!applyExistingFileAction(main, archiveName)) {
        return false;
    }

    engine->setArchivePath(OUTFILE);
    engine->StartZip();
    return true;
}

bool SoundResult(int code)
{
    return code == ZipResult::Success || code == ZipResult::CompletedWithWarnings ||
           code == ZipResult::CompletedWithErrors;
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

void SettleSetAsideArchive(bool success)
{
    if (SetAsideArchive.isEmpty())
        return;
    if (success) {
        QFile::remove(SetAsideArchive);
    } else {
        QFile::remove(OUTFILE);
        QFile::rename(SetAsideArchive, OUTFILE);
    }
    SetAsideArchive.clear();
}

} // namespace modCommon
