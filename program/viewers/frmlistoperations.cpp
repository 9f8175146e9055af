#include "program/viewers/frmlist.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/apppath.h"
#include "platform/system/driveinfo.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"
#include "program/run/archiverecord.h"
#include "program/run/diskprompt.h"
#include "program/ui/inputbox.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/frmunzip.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/modzipmanager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>

#include <memory>

namespace {

// During a test, the status line is written at most once in this many milliseconds,
// and window messages are processed after this many progress events.
constexpr qint64 StatusInterval = 40;
constexpr int EventCount = 16;

} // namespace

// The archive operations of the viewer: testing the archive, removing the selected
// entries and restoring entries, each inside one call of the engine, whose events the
// handlers below turn into the status line, the progress bar, questions and the lines of
// the results window.

void frmList::ConnectOperationEvents()
{
    connect(cmdAbort, &QPushButton::clicked, this, &frmList::cmdAbort_Click);
    // The engine's events are answered inside its call.
    constexpr auto direct = Qt::DirectConnection;
    connect(
        xZip, &ZipEngine::FileStatus, this,
        [this](const QString &sFilename, qint64, qint64, qint64, short nBytesPercent, short, bool bCompleted) {
            // The engine is done with the file whose line was said last (written, or not
            // with a warning that took the line back).
            if (bCompleted)
                m_beingWritten.clear();
            xZip_FileStatus(sFilename, nBytesPercent);
        },
        direct);
    connect(
        xZip, &ZipEngine::GlobalStatus, this,
        [this](qint32, qint32, qint32, short, qint64, qint64, qint64, short nBytesPercent) {
            xZip_GlobalStatus(nBytesPercent);
        },
        direct);
    connect(xZip, &ZipEngine::InsertDisk, this, &frmList::xZip_InsertDisk, direct);
    connect(
        xZip, &ZipEngine::ProcessCompleted, this,
        [this](qint32, qint32, qint32, qint32, qint32, qint32, qint32, short, int xResult) {
            xZip_ProcessCompleted(xResult);
        },
        direct);
    connect(
        xZip, &ZipEngine::TestingFile, this,
        [this](const QString &sFilename) { XZip_TestingFile(sFilename); }, direct);
    connect(
        xZip, &ZipEngine::RemovingFile, this, [this](const QString &sFilename) { xZip_RemovingFile(sFilename); },
        direct);
    connect(
        xZip, &ZipEngine::SkippingFile, this,
        [this](const QString &sFilename, qint64, int, int xReason) { xZip_SkippingFile(sFilename, xReason); },
        direct);
    connect(xZip, &ZipEngine::UnzipPreprocessingFile, this, &frmList::xZip_UnzipPreprocessingFile, direct);
    connect(xZip, &ZipEngine::Warning, this, &frmList::xZip_Warning, direct);
}

bool frmList::InArchiveOperation() const
{
    const int operation = xZip->ActiveOperation();
    return operation == ZipEngine::UnzipOperation || operation == ZipEngine::RemoveOperation
           || operation == ZipEngine::TestOperation;
}

int frmList::Ask(const QString &text, int style, const QString &checkBoxText, bool *ticked)
{
    return MManipulateMsgBox::MessageBox(this, text, style, QString(), true, checkBoxText, ticked);
}

void frmList::RunOperation(const std::function<void()> &start)
{
    DisableInterface();
    // Lines that an open or a drag left behind belong to no operation.
    ReleaseResults();
    Results();
    m_repeatedWarnings.clear();
    m_declined.clear();
    m_beingWritten.clear();
    m_statusShown.invalidate();
    m_eventsSkipped = 0;
    start();
    Results()->ShowResult();
    ReleaseResults();
    EnableInterface();
}

void frmList::TestZip()
{
    if (Busy())
        return;
    if (xZip->ArchivePath().isEmpty()) {
        Ask(QStringLiteral("No archive is open."), MsgBoxStyle::Information);
        return;
    }
    // The whole archive: an open, a drag or a restore of selected entries leaves its
    // entries in the engine's list.
    xZip->setIncludeMasks(QString());
    // Encrypted entries are tested with their password, asked for as a restore does; a
    // password a test found wrong is asked for again. Cancel tests nothing.
    if (m_wrongPassword)
        xZip->setArchivePassword(QString());
    m_wrongPassword = false;
    if (xZip->ArchivePassword().isEmpty()
        && m_entries.anyEncrypted()) {
        const ModalScope question(*this);
        const QString password = InputBox::askPassword(
            this, QStringLiteral("This archive holds encrypted files. Enter the password to test them:"),
            QStringLiteral("Test Zip File"));
        if (password.isEmpty())
            return;
        xZip->setArchivePassword(password);
    }
    RunOperation([this] { xZip->StartTest(); });
}

QString frmList::ListingStatus(const QString &archive, int result) const
{
    if (result == ZipResult::Aborted)
        return QStringLiteral("Listing of ") + archive + QStringLiteral(" stopped: only part of it is listed.");
    const bool read = result == ZipResult::Success || result == ZipResult::CompletedWithWarnings
        || result == ZipResult::CompletedWithErrors;
    const bool partly = m_listingWarnings.contains(ZipResult::WarnArchiveCutShort)
        || m_listingWarnings.contains(ZipResult::WarnPieceDamaged);
    if (!read) {
        // A volume of a set that is not there is named.
        const qsizetype missing = m_listingWarnings.indexOf(ZipResult::WarnPieceDamaged);
        const QString reason = missing >= 0 && !QFileInfo::exists(m_listingWarned.value(missing))
            ? m_listingWarned.value(missing) + QStringLiteral(" is missing.")
            : result == ZipResult::ArchiveUnreadable
            ? ZipArchiveReader::unreadableReason(archive, !m_listingWarnings.isEmpty())
            : ZipEngine::CodeText(0, result);
        return QStringLiteral("Could not read ") + archive + QStringLiteral(": ") + reason;
    }
    if (partly)
        return archive + QStringLiteral(" is damaged or cut short: only part of it is listed.");
    if (!m_listingWarnings.isEmpty())
        return archive + QStringLiteral(" opened, but it is damaged: ") + ZipEngine::CodeText(1, m_listingWarnings.first());
    return archive + QStringLiteral(" opened.");
}

void frmList::RemoveFiles()
{
    if (Busy())
        return;
    // An empty list would stand for every entry.
    if (lstMain->selectedCount() == 0) {
        Ask(QStringLiteral("No files are selected."), MsgBoxStyle::Information);
        return;
    }
    {
        const ModalScope question(*this);
        if (!ConfirmRemoveFiles())
            return;
    }
    // The program's own change of an archive keeps it a configuration's own, as its record
    // knows it: the record learns the new bytes before they take the archive's place.
    const QString archive = xZip->ArchivePath();
    const QString configurations = AppPath::inProgramFolder(QStringLiteral("Configurations"));
    const QString before = ArchiveRecord::identify(archive);
    QString after;
    const QMetaObject::Connection replacing = connect(
        xZip, &ZipEngine::ArchiveReplacing, this, [&](const QString &, qint64 size, const QByteArray &digest) {
            after = ArchiveRecord::identity(size, digest);
            ArchiveRecord::changingByProgram(configurations, archive, before, after);
        });
    RunOperation([&] {
        xZip->StartRemove();
        ArchiveRecord::changedByProgram(configurations, archive, before, after);
    });
    disconnect(replacing);
    UpdateZipContentsList();
}

bool frmList::ConfirmRemoveFiles()
{
    if (Ask(QStringLiteral("The selected file(s) will be removed from the zip file. Continue?"), MsgBoxStyle::OKCancel)
        != MsgBoxStyle::OK)
        return false;
    xZip->setRecurseSubfolders(false);
    modZipManager::GetSelectedFiles(*xZip, *lstMain, modZipManager::SelectedFiles);
    return true;
}

void frmList::UnzipFiles()
{
    if (Busy())
        return;
    // Unloaded (deleted) after every use, which remembers its folder.
    const auto dialog = std::make_unique<frmUnzip>(this);
    connect(dialog.get(), &frmUnzip::UpdateStatus, this, &frmList::UpdateStatus);
    {
        const ModalScope shown(*this);
        if (!dialog->ShowForm(*xZip, *lstMain))
            return;
    }
    RunOperation([this] {
        UpdateStatus(QStringLiteral("Reading zip file..."));
        bDoNotShow = false;
        m_doNotShowSkips = false;
        m_filteredOut = 0;
        xZip->StartUnzip();
    });
}

void frmList::cmdAbort_Click()
{
    xZip->setAbortRequested(true);
}

void frmList::xZip_FileStatus(const QString &sFilename, short nBytesPercent)
{
    const auto percent = [nBytesPercent] {
        return QStringLiteral(" (") + QString::number(nBytesPercent) + QStringLiteral("%)");
    };
    switch (xZip->ActiveOperation()) {
    case ZipEngine::UnzipOperation:
        UpdateStatus(QStringLiteral("Unzipping file ") + sFilename + percent());
        break;
    case ZipEngine::RemoveOperation:
        UpdateStatus(QStringLiteral("Removing file ") + sFilename);
        break;
    case ZipEngine::TestOperation:
        // The status line often enough for the eye, not for every one of many small
        // entries (each would be drawn); window messages (Stop) every few entries.
        if (!m_statusShown.isValid() || m_statusShown.hasExpired(StatusInterval)) {
            UpdateStatus(QStringLiteral("Testing file ") + sFilename + percent());
            m_statusShown.start();
            m_eventsSkipped = EventCount;
        }
        if (++m_eventsSkipped >= EventCount) {
            QCoreApplication::processEvents();
            m_eventsSkipped = 0;
        }
        break;
    default:
        break;
    }
}

void frmList::xZip_GlobalStatus(short nBytesPercent)
{
    if (InArchiveOperation())
        prbGlobalProgress->setValue(nBytesPercent);
}

void frmList::xZip_InsertDisk(qint32 lDiskNumber, bool &bDiskInserted)
{
    // Also during a listing: a set of disks opens only so.
    if (!InArchiveOperation() && xZip->ActiveOperation() != ZipEngine::ListOperation)
        return;
    // The drive the set's disks go into, named with the set: read at its first request,
    // while the disk it was opened from is still in it.
    const QFileInfo archive(xZip->ArchivePath());
    if (m_diskArchive != archive.absoluteFilePath()) {
        const DriveInfo drive = DriveInfoProvider::instance().driveFor(archive.absolutePath());
        m_diskArchive = archive.absoluteFilePath();
        m_diskDrive = drive.rootPath;
        m_diskIsDisc = drive.kind == DriveInfo::CdRom;
    }
    QString text = DiskPrompt::insertDisk(lDiskNumber, m_diskIsDisc, m_diskDrive, archive.fileName(),
                                          DiskPrompt::Asker::Viewer);
    // A set on a disk that is never exchanged: its missing parts by their names.
    if (const QStringList missing = xZip->MissingParts(); !missing.isEmpty())
        text = DiskPrompt::missingParts(missing, xZip->ArchivePath());
    // The disk in place was not the one asked for: why.
    if (const QString refusal = xZip->DiskRefusal(); !refusal.isEmpty())
        text = refusal + QStringLiteral("\r\n\r\n") + text;
    bDiskInserted = DiskPrompt::ask(this, *xZip, text);
}

void frmList::xZip_ProcessCompleted(int xResult)
{
    const QString text = ZipEngine::CodeText(0, xResult);
    QString kind;
    switch (xZip->ActiveOperation()) {
    case ZipEngine::UnzipOperation:
        kind = QStringLiteral("Unzipping");
        break;
    case ZipEngine::RemoveOperation:
        kind = QStringLiteral("Removing");
        break;
    case ZipEngine::TestOperation:
        kind = QStringLiteral("Testing");
        break;
    default:
        return;
    }
    TakeBackUnwritten();
    // Every file a warning came for is named, those after the first together.
    for (auto repeated = m_repeatedWarnings.cbegin(); repeated != m_repeatedWarnings.cend(); ++repeated)
        if (!repeated.value().isEmpty())
            Results()->AddMessage(QStringLiteral("Warning: ") + QString::number(repeated.value().size())
                                  + QStringLiteral(" more files: ") + repeated.value().join(QStringLiteral(", "))
                                  + QStringLiteral(": ") + ZipEngine::CodeText(1, repeated.key()));
    if (xZip->ActiveOperation() == ZipEngine::UnzipOperation && !m_declined.isEmpty())
        Results()->AddMessage(QString::number(m_declined.size())
                              + (m_declined.size() == 1 ? QStringLiteral(" existing file was") : QStringLiteral(" existing files were"))
                              + QStringLiteral(" kept, not overwritten: ") + m_declined.join(QStringLiteral(", ")));
    // A restore that the filters made smaller says so, whatever the engine's verdict.
    if (xZip->ActiveOperation() == ZipEngine::UnzipOperation && m_filteredOut > 0)
        Results()->AddMessage(QString::number(m_filteredOut)
                              + (m_filteredOut == 1 ? QStringLiteral(" file was") : QStringLiteral(" files were"))
                              + QStringLiteral(" left out by the filters."));
    // A restore or removal that was refused did nothing: it is not said to have completed.
    const bool changes = xZip->ActiveOperation() == ZipEngine::UnzipOperation || xZip->ActiveOperation() == ZipEngine::RemoveOperation;
    const bool refused = changes && xResult != ZipResult::Success
        && xResult != ZipResult::Aborted && xResult != ZipResult::CompletedWithWarnings
        && xResult != ZipResult::CompletedWithErrors;
    // A test passes only when every file it reached is sound; one that found damaged files
    // fails for them, each named as it was tested.
    const bool test = xZip->ActiveOperation() == ZipEngine::TestOperation;
    const bool testFailed = test && xResult != ZipResult::Success && xResult != ZipResult::Aborted
        && xResult != ZipResult::CompletedWithWarnings;
    const QString ending = refused || testFailed ? QStringLiteral(" failed") : QStringLiteral(" completed");
    const QString reason = test && xResult == ZipResult::CompletedWithErrors
        ? QStringLiteral("some files are damaged, could not be read or would not be restored; each is named above.")
        : text;
    Results()->AddMessage(kind + ending + QStringLiteral(": ") + reason);
    UpdateStatus(kind + ending + u'.');
    // The rows stood for another file: the new one is listed once the viewer is free.
    if (xResult == ZipResult::ArchiveChanged)
        m_listWhenIdle = true;
}

void frmList::XZip_TestingFile(const QString &sFilename)
{
    if (InArchiveOperation())
        Results()->AddMessage(QStringLiteral("Testing ") + sFilename);
}

void frmList::xZip_RemovingFile(const QString &sFilename)
{
    if (InArchiveOperation())
        Results()->AddMessage(QStringLiteral("Removing ") + sFilename);
}

void frmList::xZip_SkippingFile(const QString &sFilename, int xReason)
{
    if (m_copyPaths)
        m_copySkipReason = ZipEngine::CodeText(2, xReason);
    if (xZip->ActiveOperation() == ZipEngine::UnzipOperation
        && (xReason == ZipResult::SkipDate || xReason == ZipResult::SkipSize || xReason == ZipResult::SkipAttributes))
        ++m_filteredOut;
    if (InArchiveOperation())
        Results()->AddMessage(QStringLiteral("Skipping ") + sFilename + QStringLiteral(": ")
                              + ZipEngine::CodeText(2, xReason));
}

void frmList::xZip_Warning(const QString &sFilename, int xWarning)
{
    if (m_copyPaths)
        m_copySkipReason = ZipEngine::CodeText(1, xWarning);
    if (xZip->ActiveOperation() == ZipEngine::ListOperation) {
        m_listingWarnings.append(xWarning);
        m_listingWarned.append(sFilename);
    }
    if (xZip->ActiveOperation() == ZipEngine::TestOperation && xWarning == ZipResult::WarnWrongPassword)
        m_wrongPassword = true;
    if (!InArchiveOperation())
        return;
    // The entry's line said before it was written stands for nothing now (the events
    // of an entry come together, after those of the entries before it).
    if (xZip->ActiveOperation() == ZipEngine::UnzipOperation && !sFilename.isEmpty()
        && !Results()->RemoveLastMessage(QStringLiteral("Unzipping ") + sFilename))
        Results()->RemoveLastMessage(QStringLiteral("Replacing ") + sFilename);
    // Why a place cannot be written to is said once, with its first file; the files
    // after it are named together at the end.
    if (xWarning == ZipResult::WarnReadOnlyPlace || xWarning == ZipResult::WarnNoSpace
        || xWarning == ZipResult::WarnNoPermission) {
        const auto seen = m_repeatedWarnings.find(xWarning);
        if (seen != m_repeatedWarnings.end()) {
            seen->append(sFilename);
            return;
        }
        m_repeatedWarnings.insert(xWarning, {});
    }
    // The entry or the piece of the archive the warning is about.
    const QString about = sFilename.isEmpty() ? QString() : sFilename + QStringLiteral(": ");
    Results()->AddMessage(QStringLiteral("Warning: ") + about + ZipEngine::CodeText(1, xWarning));
}

void frmList::AddWritingMessage(const QString &line)
{
    TakeBackUnwritten();
    Results()->AddMessage(line);
    m_beingWritten = line;
}

void frmList::TakeBackUnwritten()
{
    // Only Stop ends a file's writing without a word from the engine.
    if (!m_beingWritten.isEmpty() && xZip->AbortRequested())
        Results()->RemoveLastMessage(m_beingWritten);
    m_beingWritten.clear();
}

void frmList::xZip_UnzipPreprocessingFile(const QString &sFilename, QString &sDestFilePath, bool &bSkip,
                                          bool bExisting)
{
    if (!InArchiveOperation() || bSkip)
        return;
    if (!bExisting) {
        AddWritingMessage(QStringLiteral("Unzipping ") + sFilename);
        if (m_copyPaths)
            m_copyPaths->append(sDestFilePath);
        return;
    }
    // A folder that exists is simply used.
    if (sFilename.endsWith(u'/'))
        return;
    if (bDoNotShow) {
        // The answer given with "Do not show this message again" holds for the rest;
        // the results still name every file it replaces.
        bSkip = m_doNotShowSkips;
        if (bSkip)
            m_declined.append(sFilename);
        else
            AddWritingMessage(QStringLiteral("Replacing ") + sFilename);
        return;
    }
    bool ticked = false;
    const int answer = Ask(sDestFilePath + QStringLiteral(" already exists.  Do you wish to overwrite?"),
                           MsgBoxStyle::YesNoCancel, QStringLiteral("Do not show this message again"), &ticked);
    switch (answer) {
    case MsgBoxStyle::Yes:
        bDoNotShow = ticked;
        m_doNotShowSkips = false;
        AddWritingMessage(QStringLiteral("Replacing ") + sFilename);
        break;
    case MsgBoxStyle::No:
        bDoNotShow = ticked;
        m_doNotShowSkips = true;
        bSkip = true;
        m_declined.append(sFilename);
        break;
    default:
        // Cancel stops the restore with this file untouched.
        xZip->setAbortRequested(true);
        bSkip = true;
        break;
    }
}
