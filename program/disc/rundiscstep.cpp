#include "program/disc/rundiscstep.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/disc/discengine.h"
#include "platform/profile/checkedsave.h"
#include "platform/profile/filedigest.h"
#include "platform/system/apppath.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipsplitsink.h"
#include "program/disc/cdrwoptions.h"
#include "program/disc/disccontents.h"
#include "program/mainwindow/frmmain.h"
#include "program/run/archiverecord.h"
#include "program/run/destinationpaths.h"
#include "program/run/modfileverify.h"
#include "program/run/pendingarchive.h"
#include "program/settings/spanningoptions.h"
#include "program/store/appsettings.h"
#include "program/store/modprofile.h"
#include "program/store/modfreespace.h"
#include "program/store/namedcontrols.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/animations.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/windowhelpers.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QTimer>

#include <optional>

namespace {

// The capability code of writers that handle re-writable discs.
constexpr int RewritableCapability = 7;
// The animations of an erase and a write.
constexpr int EraseVideo = 103;
constexpr int WriteVideo = 106;

const QString LineBreak = QStringLiteral("\r\n");
// Files a failed scheduled erase names before the rest is counted.
constexpr qsizetype ShownForeignFiles = 10;
// More than the program's autorun file ever holds: a larger one is not the program's.
constexpr qint64 AutorunFileLimit = 64 * 1024;

// What a session left open for another costs on a disc written in sequence, in blocks:
// its lead-out (as long as a disc's first session has it) and the next session's lead-in.
constexpr qint64 OpenSessionBlocks = 6750 + 4500;
// A file of 4 GiB or more lies in extents of up to this many bytes, each with a record of
// its own in both directory trees: a block each at most.
constexpr qint64 ExtentBytes = 0xFFFFF800;

QWidget *MainWindow()
{
    return ProgramWindows::mainWindow();
}

bool Attended()
{
    return !RunState::InScheduled;
}

// A spanned archive is never spread over discs: a session can be appended instead of
// erasing the disc.
bool SpanNever(const QWidget *window)
{
    const auto *spanning = window->findChild<const SpanningOptions *>(QStringLiteral("SpanningOptions"));
    return spanning && spanning->SpanNever();
}

bool Appends(const QWidget *window, const CDRWOptions &cd)
{
    return SpanNever(window) && cd.MultiSession() != 0;
}

const QString AutorunImagePath = QStringLiteral("/Autorun.inf");

// The disc's file (an image path) that an autorun file the program wrote names; empty when
// `bytes` are not the program's autorun text.
QString AutorunNamed(const QByteArray &bytes)
{
    const QByteArray blank = modFunctions::AutorunText(QString());
    const qsizetype split = blank.indexOf("\"\"") + 1;
    if (bytes.size() < blank.size() || !bytes.startsWith(blank.left(split)) || !bytes.endsWith(blank.mid(split)))
        return {};
    const QString name = QString::fromLocal8Bit(bytes.mid(split, bytes.size() - blank.size()));
    if (name.isEmpty() || modFunctions::AutorunText(name) != bytes)
        return {};
    return u'/' + QString(name).replace(u'\\', u'/');
}

// Whether the image holds the file at `imagePath` from the local file `source`, not a file
// of the disc's previous session kept in its place.
bool ImageHoldsFrom(DiscEngine &writer, const QString &imagePath, const QString &source)
{
    bool holds = false;
    const QMetaObject::Connection listed = QObject::connect(
        &writer, &DiscEngine::EnumISOItems,
        [&](const QString &, const QString &item, const QString &, const QString &from, bool folder) {
            if (item == imagePath && !folder)
                holds = QDir::cleanPath(from) == QDir::cleanPath(source);
        });
    const qsizetype slash = imagePath.lastIndexOf(u'/');
    writer.EnumItems(slash > 0 ? imagePath.left(slash) : QStringLiteral("/"));
    QObject::disconnect(listed);
    return holds;
}

} // namespace

RunDiscStep::RunDiscStep(frmMain &main) : m_Main(main)
{
    install(this);
}

RunDiscStep::~RunDiscStep()
{
    if (installed() == this)
        install(nullptr);
}

bool RunDiscStep::CheckCDRW()
{
    return modFunctions::CheckCDRW();
}

CDRWOptions *RunDiscStep::Page()
{
    return qobject_cast<CDRWOptions *>(modFreeSpace::CDRWOptionsPage());
}

DiscEngine *RunDiscStep::Writer(const QString &destination)
{
    CDRWOptions *page = Page();
    DiscEngine *writer = page ? page->findChild<DiscEngine *>(QStringLiteral("m_CDWriterXP")) : nullptr;
    // The writer the configuration's destination names, whatever the Drive list showed
    // last (its choice is not stored, so after a restart it shows the first writer).
    if (writer) {
        const qint16 chosen = page->SelectDestinationWriter(destination);
        if (chosen >= 0)
            writer->SelectDevice(chosen);
    }
    return writer;
}

bool RunDiscStep::EraseWithDialog(DiscEngine &writer)
{
    RunState::EraseCancelled = false;
    QPointer<QWidget> dialog = ProgramWindows::load(QStringLiteral("frmErase"));
    // Without the dialog nothing is erased.
    if (!dialog)
        return false;
    QMetaObject::invokeMethod(dialog, "ShowErase", Q_ARG(DiscEngine *, &writer), Q_ARG(bool, false));
    if (dialog)
        ProgramWindows::unload(dialog);
    return !RunState::EraseCancelled;
}

void RunDiscStep::listen(CDRWOptions &page, DiscEngine &writer)
{
    if (m_Listened == &page)
        return;
    m_Listened = &page;
    QObject::connect(&page, &CDRWOptions::WritingComplete, &m_Main, &frmMain::CDRWOptions_WritingComplete);
    QObject::connect(&page, &CDRWOptions::ErasingComplete, &m_Main, &frmMain::CDRWOptions_ErasingComplete);
    const auto reported = [this] { m_LastReport.restart(); };
    for (auto signal : {&DiscEngine::PreparingToWrite, &DiscEngine::CreatingDirectories, &DiscEngine::ClosingSession,
                        &DiscEngine::ClosingDisc, &DiscEngine::ErasingDisc, &DiscEngine::WritingComplete,
                        &DiscEngine::WritingCancelled, &DiscEngine::EraseComplete})
        QObject::connect(&writer, signal, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::CachingTrack, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::CachingTrackStatus, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::ReadingFile, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::ReadBufferStatus, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::TrackWriteStart, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::TrackWriteStatus, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::ClosingTrack, &m_Main, reported);
    QObject::connect(&writer, &DiscEngine::WriteError, &m_Main, reported);
}

void RunDiscStep::CDRWOptions_WritingComplete(bool &Error)
{
    CDWritingError = Error;
    WriteCDComplete = true;
    if (m_Wait)
        m_Wait->quit();
}

void RunDiscStep::CDRWOptions_ErasingComplete(bool &Error)
{
    m_Erasing = false;
    EraseError = Error;
    EraseCDComplete = true;
    if (m_Wait)
        m_Wait->quit();
}

bool RunDiscStep::waitFor(const bool &done, int roundMilliseconds)
{
    m_LastReport.restart();
    while (!done) {
        QEventLoop loop;
        m_Wait = &loop;
        QTimer::singleShot(roundMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        m_Wait = nullptr;
        QApplication::processEvents();
        if (!done && m_LastReport.elapsed() >= m_Times.silenceMilliseconds) {
            modCommon::Trace(QStringLiteral("The CD writer has not reported for %1 seconds.")
                                 .arg(m_Times.silenceMilliseconds / 1000),
                             true, true);
            return false;
        }
    }
    return true;
}

bool RunDiscStep::failRun(const QString &line)
{
    modCommon::Trace(line, true, true);
    m_Main.DoCleanup(false);
    return false;
}

bool RunDiscStep::eraseSettled(DiscEngine &writer)
{
    if (!m_Erasing && !EraseError)
        return true;
    const bool ended = waitFor(EraseCDComplete, m_Times.eraseRoundMilliseconds);
    if (!ended)
        writer.CancelWrite();
    m_Erasing = false;
    if (ended && !EraseError)
        return true;
    EraseError = false;
    return failRun(QStringLiteral("Erase Failed"));
}

bool RunDiscStep::DoEraseCD(CDRWNativeWrite::Presence presence)
{
    CDRWOptions *cd = Page();
    DiscEngine *writer = Writer();
    if (!cd || !writer)
        return failRun(QStringLiteral("Erase Failed"));
    listen(*cd, *writer);
    EraseError = false;
    if (writer->DiscStatus() == 0 || Appends(&m_Main, *cd))
        return true;
    if (cd->MultiSession() != 0)
        modCommon::Trace(QStringLiteral("MultiSession flag ignored as spanning is active"), true, true);

    if (Attended() || presence == CDRWNativeWrite::Presence::Someone) {
        if (!AgreedToErase(*cd, *writer)) {
            m_Main.DoCleanup(false);
            return false;
        }
    } else if (const std::optional<QStringList> others = FilesNotOwned(*writer); !others || !others->isEmpty()) {
        // Nobody is there to ask: only this backup's previous set may go.
        QString held = QStringLiteral("Its contents cannot be read.");
        if (others) {
            QStringList shown;
            for (const QString &path : others->mid(0, ShownForeignFiles))
                shown << ShownName::escaped(path);
            if (others->size() > ShownForeignFiles)
                shown << QStringLiteral("%1 more").arg(others->size() - ShownForeignFiles);
            held = QStringLiteral("It holds files this backup did not write: ") + shown.join(QStringLiteral(", ")) + u'.';
        }
        return failRun(QStringLiteral("The disc in ") + ShownName::escaped(cd->WriterName()) +
                       QStringLiteral(" was not erased: a scheduled run erases only a disc that holds nothing but "
                                      "this backup's previous set.") +
                       LineBreak + held + LineBreak +
                       QStringLiteral("Insert a blank disc, or erase this one by hand, and run the backup again."));
    }
    return Erase(*writer);
}

std::optional<QStringList> RunDiscStep::FilesNotOwned(DiscEngine &writer) const
{
    QStringList paths;
    if (!writer.ListDiscFiles(&paths))
        return std::nullopt;
    modCommon::Trace(QStringLiteral("Checking the files on the disc"));
    QStringList owned;
    QStringList others;
    for (const QString &path : paths)
        (OwnedOnDisc(writer, path) ? owned : others) << path;
    // The autorun file the program put beside a part it wrote: it names that part.
    others.removeIf([&](const QString &path) {
        if (path.compare(AutorunImagePath, Qt::CaseInsensitive) != 0)
            return false;
        const std::unique_ptr<QIODevice> file = writer.OpenDiscFile(path);
        return file && owned.contains(AutorunNamed(file->read(AutorunFileLimit)));
    });
    return others;
}

bool RunDiscStep::OwnedOnDisc(DiscEngine &writer, const QString &imagePath)
{
    const std::unique_ptr<QIODevice> file = writer.OpenDiscFile(imagePath);
    const FileDigest::Digest digest = file ? FileDigest::of(*file) : FileDigest::Digest();
    return digest.valid() &&
           ArchiveRecord::ownsOnMedium(modProfile::ZVBFile, ArchiveRecord::identity(digest.size, digest.sha256));
}

bool RunDiscStep::OwnAutorunOnDisc(DiscEngine &writer)
{
    const std::unique_ptr<QIODevice> file = writer.OpenDiscFile(AutorunImagePath);
    const QString named = file ? AutorunNamed(file->read(AutorunFileLimit)) : QString();
    return !named.isEmpty() && OwnedOnDisc(writer, named);
}

bool RunDiscStep::OwnsImported(const QString &imagePath) const
{
    return m_OwnImports.contains(imagePath);
}

bool RunDiscStep::AgreedToErase(const CDRWOptions &page, DiscEngine &writer)
{
    const QString backup = QFileInfo(modProfile::ZVBFile).completeBaseName();
    return MManipulateMsgBox::MessageBox(&m_Main,
                                         QStringLiteral("This operation will erase all data on the disc.") +
                                             LineBreak +
                                             DiscContents::described(writer, page.WriterName(), modProfile::ZVBFile,
                                                                     ImagePath(1).section(u'/', -1)) +
                                             LineBreak + QStringLiteral("Backup: ") + ShownName::escaped(backup) +
                                             LineBreak + LineBreak + QStringLiteral("Do you wish to continue?"),
                                         MsgBoxStyle::YesNo) == MsgBoxStyle::Yes;
}

QStringList RunDiscStep::OwnPartsOnDisc(DiscEngine &writer) const
{
    QSet<qint64> sizes;
    for (const ArchiveRecord::SpannedSet &set : ArchiveRecord::entries(modProfile::ZVBFile, ArchiveRecord::onDisc(ImagePath(1)))) {
        for (const QString &part : set.parts)
            sizes.insert(part.section(u':', 0, 0).toLongLong());
    }
    QStringList paths;
    if (sizes.isEmpty() || !writer.ListDiscFiles(&paths))
        return {};
    QStringList own;
    for (const QString &path : std::as_const(paths)) {
        const std::unique_ptr<QIODevice> file = writer.OpenDiscFile(path);
        if (!file || !sizes.contains(file->size()))
            continue;
        const FileDigest::Digest digest = FileDigest::of(*file);
        const QString identity = digest.valid() ? ArchiveRecord::identity(digest.size, digest.sha256) : QString();
        if (ArchiveRecord::ownsOnMedium(modProfile::ZVBFile, identity))
            own << identity;
    }
    return own;
}

bool RunDiscStep::Erase(DiscEngine &writer)
{
    // What of the configuration's the disc holds goes with the erase: the record forgets it.
    const QStringList own = OwnPartsOnDisc(writer);
    if (!Attended()) {
        modCommon::LoadVideo(m_Main.AVIPlayer, EraseVideo);
        QApplication::processEvents();
        EraseCDComplete = false;
        if (!writer.EraseDisc(true))
            return failRun(QStringLiteral("Erase Failed"));
        m_Erasing = true;
        m_Erased << own;
        // A part of a spanned archive waits for its erase; otherwise the zip runs
        // meanwhile and the write waits for the erase's end.
        return !RunState::InSpanning || eraseSettled(writer);
    }
    modCommon::LoadVideo(m_Main.AVIPlayer, EraseVideo);
    if (!EraseWithDialog(writer))
        return failRun(QStringLiteral("Erase operation Cancelled"));
    m_Erased << own;
    return true;
}

CDRWNativeWrite::NextDisc RunDiscStep::TakeNextDisc()
{
    CDRWOptions *cd = Page();
    DiscEngine *writer = Writer();
    if (!cd || !writer) {
        failRun(QStringLiteral("Erase Failed"));
        return {true, {}};
    }
    listen(*cd, *writer);
    // Someone pressed OK at the request, scheduled run or not: a writer without a disc
    // asks them for one, as a run by hand does.
    if (!modFunctions::CheckCDRW(true)) {
        m_Main.DoCleanup(false);
        return {true, {}};
    }
    EraseError = false;
    // The disc was not exchanged: the part it holds stays.
    if (const int held = DiscPartHeld(); held > 0)
        return {false, QStringLiteral("This is disc %1 of this set.").arg(held)};
    if (writer->DiscStatus() == 0)
        return {};
    // Someone pressed OK at the request, scheduled run or not: the disc is erased only
    // when they agree, told what it holds; else another disc is asked for.
    if (!AgreedToErase(*cd, *writer))
        return {false, QStringLiteral("The disc in ") + ShownName::escaped(cd->WriterName()) +
                           QStringLiteral(" was not erased.")};
    if (cd->MultiSession() != 0)
        modCommon::Trace(QStringLiteral("MultiSession flag ignored as spanning is active"), true, true);
    modCommon::Trace(QStringLiteral("The disc in ") + cd->WriterName() + QStringLiteral(" is erased, as agreed."), false,
                     true);
    return {!Erase(*writer), {}};
}

qint64 RunDiscStep::PartRoomBytes()
{
    CDRWOptions *page = Page();
    DiscEngine *writer = Writer();
    QTemporaryFile emptyPart;
    if (!page || !writer || !emptyPart.open())
        return -1;
    // The image of the first disc around a part of no bytes: all it needs besides the part.
    writer->ClearImage();
    writer->setJolietNames(page->UseJoliet() != 0);
    writer->setVolumeLabel(page->VolIdentifier());
    writer->AddFile(ImagePath(RunState::CurDisk), emptyPart.fileName());
    qint64 image = 0;
    if (page->Autorun() == 1) {
        writer->AddFile(AutorunImagePath, emptyPart.fileName());
        ++image; // the autorun file's one block
    }
    image += writer->ImageSizeBlocks();
    writer->ClearImage();
    const qint64 session = writer->DiscIsOverwriteable() || page->FinalizeDisc() != 0 ? 0 : OpenSessionBlocks;
    qint64 room = qMax<qint64>(0, writer->FreeBlocks(1) - image - session);
    room -= 2 * (DiscEngine::BlocksToBytes(room) / ExtentBytes);
    return DiscEngine::BlocksToBytes(room);
}

QString RunDiscStep::ImagePath(int part) const
{
    DestinationRule::Settings settings = DestinationRule::Settings::fromWindow(&m_Main);
    settings.baseDir = QStringLiteral("/");
    const QString name = NamedControls::require<QLineEdit>(&m_Main, QStringLiteral("txtFileName")).text();
    return DestinationRule::withTrailingSeparator(DestinationRule::folder(settings, DestinationRule::Use::Run)) +
           ZipSplitSink::fixedPartName(name, part);
}

void RunDiscStep::PartWritten(int number, qint64 size, const QByteArray &digest)
{
    if (number <= 1)
        m_Parts.clear();
    m_Parts.insert(number, {size, digest});
}

void RunDiscStep::FileWritten(const QString &path, qint64 size, const QByteArray &digest)
{
    m_Written.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), {size, digest});
}

QString RunDiscStep::WrittenIdentity() const
{
    const auto part = m_Parts.constFind(RunState::CurDisk);
    const Part written = part != m_Parts.cend() ? *part
                                                : m_Written.value(QDir::cleanPath(QFileInfo(Files.value(0)).absoluteFilePath()));
    return written.digest.isEmpty() ? QString() : ArchiveRecord::identity(written.size, written.digest);
}

void RunDiscStep::Forget()
{
    Files.clear();
    m_Parts.clear();
    m_Written.clear();
    m_OnDisc.clear();
    m_Erased.clear();
    m_OwnImports.clear();
}

bool RunDiscStep::RecordWritten(IniFile &configuration) const
{
    if (m_OnDisc.isEmpty() && m_Erased.isEmpty())
        return true;
    // The parts the erased discs held are forgotten first: a run's that did not finish before any other.
    ArchiveRecord::PartsChange change{ArchiveRecord::onDisc(ImagePath(1)), m_OnDisc};
    for (const QString &identity : m_Erased)
        change.forgotten << ArchiveRecord::PartOf(identity);
    return ArchiveRecord::applyParts(configuration, change);
}

int RunDiscStep::DiscPartHeld()
{
    DiscEngine *writer = Writer();
    if (!writer)
        return 0;
    for (auto part = m_Parts.cbegin(); part != m_Parts.cend() && part.key() <= RunState::CurDisk; ++part) {
        const std::unique_ptr<QIODevice> copy = writer->OpenDiscFile(ImagePath(part.key()));
        if (!copy || copy->size() != part->size)
            continue;
        if (const FileDigest::Digest digest = FileDigest::of(*copy); digest.valid() && digest.sha256 == part->digest)
            return part.key();
    }
    return 0;
}

bool RunDiscStep::DoWriteCD()
{
    CDRWOptions *page = Page();
    DiscEngine *writer = Writer();
    const QString archive = ZipSplitSink::fixedPartName(m_Main.XZip->ArchivePath(), RunState::CurDisk);
    if (!page || !writer || writer->DeviceCount() < 1)
        return failRun(QStringLiteral("No CD writer was found. The archive is kept at ") + archive);
    listen(*page, *writer);
    // An erase started before the zip must have ended well.
    if (!eraseSettled(*writer))
        return false;
    writer->ClearImage();

    modCommon::Trace(QStringLiteral("Writing to CD"));
    m_Main.setWindowTitle(QStringLiteral("Writing to CD..."));
    m_Main.setStatusPanel(1, QStringLiteral("Write Speed: x") + QString::number(writer->MaxWriteSpeed()));

    writer->SelectDevice(page->Device());
    writer->UseBurnProof(writer->BurnProofSupported());
    if (RunState::CurDisk < 2) {
        modCommon::Trace(QStringLiteral("CD Writer: ") + page->WriterName(), false, true);
        if (writer->BurnProofSupported())
            modCommon::Trace(QStringLiteral("Using BurnProof mode"), false, true);
        else
            modCommon::Trace(QStringLiteral("Warning - Device does not support BurnProof mode"), true, true);
    }

    writer->TrackMode = 1;
    writer->CloseDiscAfterWrite = page->FinalizeDisc() != 0;
    writer->setJolietNames(page->UseJoliet() != 0);
    writer->setVolumeLabel(page->VolIdentifier());
    const bool testWrite = page->TestWrite() != 0;
    writer->SimulateWrite = testWrite;
    writer->CacheImage = true;
    writer->CheckFreeSpace = true;

    Files = QStringList{archive};
    // The archive lies in the destination's folders on the disc, the autorun file in its
    // root; the autorun file names the archive as Windows reads it.
    const QString imagePath = ImagePath(RunState::CurDisk);
    SharedFolderFile::Identity autorun;
    if (page->Autorun() == 1 && RunState::CurDisk < 2) {
        autorun = modFunctions::CreateAutorunFile(imagePath.mid(1).replace(u'/', u'\\'));
        Files << AppPath::inProgramFolder(QStringLiteral("Autorun.inf"));
        if (!autorun.exists)
            modCommon::Trace(QStringLiteral("The autorun file ") + Files[1] + QStringLiteral(" could not be written."),
                             true, true);
    }
    bool added = writer->AddFile(imagePath, Files[0]);
    // Only the autorun file just written goes on the disc: never what a link or another
    // user's file at its name in a folder others can write leads to.
    if (Files.size() > 1)
        added = autorun.exists && writer->AddFile(AutorunImagePath, Files[1], autorun) && added;

    // The previous session joins the image after the files, so that the writer asks
    // about each of them that the session holds already. With nobody there to ask, the
    // files the session holds in their place are judged first: only the configuration's
    // own are replaced.
    m_OwnImports.clear();
    if (Appends(&m_Main, *page)) {
        modCommon::Trace(QStringLiteral("Importing Previous Session..."), false, true);
        QApplication::processEvents();
        if (!Attended()) {
            if (OwnedOnDisc(*writer, imagePath))
                m_OwnImports.insert(imagePath);
            if (Files.size() > 1 && OwnAutorunOnDisc(*writer))
                m_OwnImports.insert(AutorunImagePath);
        }
        if (!writer->ImportPreviousSession()) {
            const QString failed = QStringLiteral("Previous Session could not be imported") + LineBreak +
                                   QStringLiteral("Only ISO/Joliet tracks (Mode1) can be imported.");
            if (!Attended()) {
                m_Main.CompletionNotice(failed, 0, false);
                m_Main.DoCleanup(false);
                return false;
            }
            if (MManipulateMsgBox::MessageBox(&m_Main,
                                              failed + LineBreak + QStringLiteral("Do you wish to continue with the write?"),
                                              MsgBoxStyle::YesNo | MsgBoxStyle::Exclamation,
                                              QStringLiteral("Import Error")) != MsgBoxStyle::Yes) {
                m_Main.DoCleanup(false);
                return false;
            }
        }
        // The session kept its own file where the archive goes: the write would add a
        // session without the backup.
        if (added && !ImageHoldsFrom(*writer, imagePath, Files[0])) {
            const QString why = !Attended() && !m_OwnImports.contains(imagePath)
                ? QStringLiteral(", which this backup did not write (or which was changed since), and a scheduled "
                                 "run replaces only the backup's own previous archive.") +
                      LineBreak +
                      QStringLiteral("Insert another disc, or run the backup by hand to be asked whether to replace "
                                     "it.")
                : QStringLiteral(", which was kept in the archive's place, so the new session would not hold the "
                                 "backup.");
            return failRun(QStringLiteral("The disc in ") + ShownName::escaped(page->WriterName()) +
                           QStringLiteral(" was not written: its last session holds ") +
                           ShownName::escaped(imagePath) + why);
        }
    }

    modCommon::LoadVideo(m_Main.AVIPlayer, WriteVideo);
    RunState::FirstStatus = false;
    WriteCDComplete = false;
    CDWritingError = false;

    if (!added || !writer->StartWrite()) {
        // The reason, where the writer gave one (a disc too small names both sizes).
        QString notStarted = QStringLiteral("Disc Write could not be started.");
        // A disc the writer refused (too small) cannot take this archive: its local copy
        // goes with the run. A writer that was busy leaves it for another try.
        if (const QString reason = writer->DeviceErrorData(); !reason.isEmpty()) {
            notStarted += LineBreak + reason;
            modFunctions::KillFile(Files[0]);
        }
        if (!Attended())
            return failRun(notStarted);
        modCommon::Trace(notStarted, true, true);
        MManipulateMsgBox::MessageBox(&m_Main, notStarted, MsgBoxStyle::OKOnly | MsgBoxStyle::Critical);
        m_Main.DoCleanup(false);
        return false;
    }
    if (!waitFor(WriteCDComplete, m_Times.writeRoundMilliseconds)) {
        writer->CancelWrite();
        CDWritingError = true;
    }
    if (CDWritingError)
        return true;

    // A test write puts nothing on the disc: there is nothing to verify, and the local
    // file is all there is.
    if (testWrite) {
        modCommon::Trace(QStringLiteral("Test Write - nothing was written to the disc. The archive is kept at ") +
                             Files[0],
                         false, true);
    } else {
        modCommon::Trace(QStringLiteral("Verifying file(s)"));
        QApplication::processEvents();
        page->ReloadCD();
        if (!Verified(*writer, *page, imagePath)) {
            CDWritingError = true;
            return true;
        }
    }
    Finish(*writer, *page, testWrite);
    return false;
}

bool RunDiscStep::Verified(DiscEngine &writer, const CDRWOptions &page, const QString &imagePath)
{
    const QString discCopy = writer.DeviceDriveLetter(page.Device()) + QStringLiteral(":") + imagePath;
    const auto mode = page.Verify() == 1 ? modFileVerify::Fast : modFileVerify::Complete;
    for (;;) {
        const std::unique_ptr<QIODevice> copy = writer.OpenDiscFile(imagePath);
        if (modFileVerify::CompareFiles(copy.get(), discCopy, Files[0], mode))
            return true;
        // Nobody answers in an unattended run: the question counts as answered No. The
        // log says why when no box did.
        if (!Attended()) {
            if (!copy)
                modCommon::Trace(QStringLiteral("Cannot access file ") + discCopy, true, true);
            return false;
        }
        const int answer = SystemMessageBox::show(
            &m_Main,
            QStringLiteral("File Verification has failed.  This can be due to the") + LineBreak +
                QStringLiteral("Operating System failing ") + QStringLiteral("to fully refresh the CDROM listing.") +
                LineBreak + QStringLiteral("You may wish to attempt a manual eject - reload ") +
                QStringLiteral("of the media.") + LineBreak + LineBreak +
                QStringLiteral("Do you wish to retry verification?"),
            MsgBoxStyle::YesNo, QStringLiteral("Verification Failure"));
        if (answer != MsgBoxStyle::Yes)
            return false;
    }
}

void RunDiscStep::Finish(DiscEngine &writer, const CDRWOptions &page, bool testWrite)
{
    const bool last = !RunState::InSpanning;
    if (last) {
        const QString complete = QStringLiteral("CD Writing Complete");
        modCommon::Trace(complete, false, true);
        m_Main.setStatusPanel(2, QString());
        if (!Attended() || modFunctions::BackupOption(QStringLiteral("ShowMessage")).toInt() != 0)
            m_Main.CompletionNotice(RunState::BackupResult + LineBreak + complete, 5, false);
    } else {
        modCommon::Trace(QStringLiteral("Writing of disc ") + QString::number(RunState::CurDisk) +
                             QStringLiteral(" complete"),
                         false, true);
    }
    if (!testWrite) {
        if (const QString identity = WrittenIdentity(); !identity.isEmpty()) {
            m_OnDisc.insert(RunState::CurDisk, identity);
            // Kept in the run's journal too: a run cut short leaves them recorded.
            PendingArchive::discPartsWritten(ArchiveRecord::onDisc(ImagePath(1)), m_OnDisc);
        }
        modFunctions::KillFile(Files[0]);
    }
    if (page.Eject() != 0)
        writer.EjectTray();
    if (last)
        m_Main.DoCleanup(true);
}

namespace modFunctions {

bool CheckCDRW()
{
    return CheckCDRW(Attended());
}

bool CheckCDRW(bool attended)
{
    const CDRWOptions *page = RunDiscStep::Page();
    DiscEngine *writer = RunDiscStep::Writer();
    QWidget *main = MainWindow();
    // A writer unplugged or switched off since it was listed is named, with what to do.
    if (page && writer && !writer->DeviceConnected(writer->SelectedDevice())) {
        const QString gone = QStringLiteral("The CD writer ") + page->WriterName() +
                             QStringLiteral(" is not available: it was unplugged or switched off. Connect it, then run "
                                            "the backup ") +
                             QFileInfo(modProfile::ZVBFile).completeBaseName() + QStringLiteral(" again.");
        modCommon::Trace(gone, true, true);
        if (attended)
            MManipulateMsgBox::MessageBox(main, gone, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
        return false;
    }
    const QString unsupported = QStringLiteral("Selected drive does not support Re-Writable discs.");
    if (!page || !writer || !writer->SupportsCapability(RewritableCapability)) {
        modCommon::Trace(unsupported, true, true);
        if (attended)
            MManipulateMsgBox::MessageBox(main, unsupported, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
        return false;
    }
    if (!writer->MediaReady()) {
        modCommon::Trace(QStringLiteral("Media is not writable!"), true, true);
        if (!attended)
            return false;
        do {
            if (MManipulateMsgBox::MessageBox(main, QStringLiteral("Please Insert Writable Media before continuing!"),
                                              MsgBoxStyle::OKCancel | MsgBoxStyle::Exclamation) != MsgBoxStyle::OK)
                return false;
        } while (!writer->MediaReady());
    }
    if (page->OnlyWriteCK() != 0) {
        // The label read from the disc in the chosen writer, compared case-sensitively
        // over the length of the required text.
        const QString required = page->OnlyWriteText();
        if (writer->DiscVolumeId().left(required.size()) != required) {
            const QString incorrect = QStringLiteral("Incorrect Volume detected in drive!");
            modCommon::Trace(incorrect, true, true);
            if (attended)
                MManipulateMsgBox::MessageBox(main, incorrect, MsgBoxStyle::OKOnly | MsgBoxStyle::Critical);
            return false;
        }
    }
    return true;
}

QByteArray AutorunText(const QString &FileName)
{
    return QStringLiteral("[autorun]\r\nOPEN=\"%1\"\r\n").arg(FileName).toLocal8Bit();
}

SharedFolderFile::Identity CreateAutorunFile(const QString &FileName)
{
    SharedFolderFile::Identity written;
    CheckedSave::write(AppPath::inProgramFolder(QStringLiteral("Autorun.inf")), AutorunText(FileName), &written);
    return written;
}

} // namespace modFunctions
