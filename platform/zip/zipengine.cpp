/*
 * Keeps the archive settings and starts the operations that use them. Setters and the access by
 * number fill m_settings; each start method passes a lambda to runOperation, which admits one
 * operation at a time, copies the settings and runs the matching operation object before
 * returning. Entries chosen by index bind an operation to an earlier ListArchive, because the file
 * state recorded then must still match. GetArchiveInfo reads the archive directly, without passing
 * through runOperation.
 */
#include "platform/zip/zipengine.h"

#include "platform/zip/zipcreateoperation.h"
#include "platform/zip/ziparchivereader.h"
#include "platform/zip/ziplistoperation.h"
#include "platform/zip/zipremoveoperation.h"
#include "platform/zip/zipprogress.h"
#include "platform/zip/zipresult.h"
#include "platform/zip/ziptestoperation.h"
#include "platform/zip/zipunzipoperation.h"

#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

#include <limits>

#include <thread>

#include <sys/stat.h>

namespace {

// The settings reached by number, by their property names.
const char *propertyName(int number)
{
    // Each text must equal a Q_PROPERTY name exactly: with any other name, setProperty() would
    // create a dynamic property and return false, leaving the setting unchanged. Numbers of
    // methods, such as StartZipMember, and of the two indexed texts fall to nullptr.
    switch (number) {
    case ZipEngine::ArchivePathMember: return "ArchivePath";
    case ZipEngine::SplitPieceSizeMember: return "SplitPieceSize";
    case ZipEngine::SpanningModeMember: return "SpanningMode";
    case ZipEngine::UseTempFileMember: return "UseTempFile";
    case ZipEngine::TempFileFolderMember: return "TempFileFolder";
    case ZipEngine::StorePathsMember: return "StorePaths";
    case ZipEngine::RecurseSubfoldersMember: return "RecurseSubfolders";
    case ZipEngine::IncludeFileMasksMember: return "IncludeFileMasks";
    case ZipEngine::ExcludeFileMasksMember: return "ExcludeFileMasks";
    case ZipEngine::FromFileDateMember: return "FromFileDate";
    case ZipEngine::ToFileDateMember: return "ToFileDate";
    case ZipEngine::MinFileBytesMember: return "MinFileBytes";
    case ZipEngine::MaxFileBytesMember: return "MaxFileBytes";
    case ZipEngine::MustHaveAttributesMember: return "MustHaveAttributes";
    case ZipEngine::MustLackAttributesMember: return "MustLackAttributes";
    case ZipEngine::SkipWhenInArchiveMember: return "SkipWhenInArchive";
    case ZipEngine::SkipWhenNotInArchiveMember: return "SkipWhenNotInArchive";
    case ZipEngine::SkipWhenOlderDateMember: return "SkipWhenOlderDate";
    case ZipEngine::SkipWhenOlderVersionMember: return "SkipWhenOlderVersion";
    case ZipEngine::CompressionStrengthMember: return "CompressionStrength";
    case ZipEngine::ExtraHeaderFlagsMember: return "ExtraHeaderFlags";
    case ZipEngine::TakeLockedFilesMember: return "TakeLockedFiles";
    case ZipEngine::RunSwitchMember: return "RunSwitch";
    case ZipEngine::SelfExtractorModuleMember: return "SelfExtractorModule";
    case ZipEngine::SelfExtractorDefaultFolderMember: return "SelfExtractorDefaultFolder";
    case ZipEngine::SelfExtractorReadmeMember: return "SelfExtractorReadme";
    case ZipEngine::SelfExtractorIconMember: return "SelfExtractorIcon";
    case ZipEngine::AbortRequestedMember: return "AbortRequested";
    case ZipEngine::ActiveOperationMember: return "ActiveOperation";
    default: return nullptr;
    }
}

// Writes one place of a sparse list, ignoring a negative index. Index 3 on an empty list first
// appends four empty texts, then fills the last; the getters read places beyond the end as empty
// too.
void setIndexed(QStringList &list, int index, const QString &value)
{
    if (index < 0)
        return;
    while (list.size() <= index)
        list.append(QString());
    list[index] = value;
}

} // namespace

// hardware_concurrency() may return 0 when the count is unknown, so at least one worker is kept.
ZipEngine::ZipEngine(QObject *parent)
    : QObject(parent)
    , m_threads(int(std::max(1u, std::thread::hardware_concurrency())))
{
}

ZipEngine::~ZipEngine() = default;

QVariant ZipEngine::member(int number, int index) const
{
    // The two indexed texts take an argument, which a Qt property cannot, so they are handled
    // before the lookup by name.
    if (number == SelfExtractorStringMember)
        return SelfExtractorString(index);
    if (number == SelfExtractorMessageMember)
        return SelfExtractorMessage(index);
    const char *name = propertyName(number);
    return name ? property(name) : QVariant();
}

bool ZipEngine::WritesPieces(const QString &archivePath) const
{
    return ZipSplitSink::layoutFor(m_settings.splitPieceSize, m_settings.spanningMode, archivePath).has_value();
}

bool ZipEngine::setMember(int number, const QVariant &value, int index)
{
    if (number == SelfExtractorStringMember) {
        setSelfExtractorString(index, value.toString());
        return true;
    }
    if (number == SelfExtractorMessageMember) {
        setSelfExtractorMessage(index, value.toString());
        return true;
    }
    const char *name = propertyName(number);
    // False for a number without a property, for a value that does not convert to the property's
    // type, and for ActiveOperation, which has no setter.
    return name && setProperty(name, value);
}

// Replaces the whole selection, so entries chosen by index go as well. A run of line breaks counts
// as one separator: "*.txt\r\n\r\n*.doc" gives two patterns. A name that itself holds a line break
// would be cut here and has to go through AddFileSpec.
void ZipEngine::setIncludeMasks(const QString &v)
{
    m_settings.fileSpecs.clear();
    m_settings.entryIndexes.clear();
    for (const QString &line : v.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        AddFileSpec(line);
}

void ZipEngine::AddFileSpec(const QString &fileSpec)
{
    if (!fileSpec.isEmpty())
        m_settings.fileSpecs.append(fileSpec);
}

// Narrows the 64-bit limit for callers that use 32 bits: a limit of 3000000000 reads as 2147483647
// and a negative one as 0. The stored limit keeps its full value unless the result is written
// back.
qint32 ZipEngine::MinFileSize() const
{
    return qint32(std::clamp<qint64>(m_settings.minFileBytes, 0, std::numeric_limits<qint32>::max()));
}

qint32 ZipEngine::MaxFileSize() const
{
    return qint32(std::clamp<qint64>(m_settings.maxFileBytes, 0, std::numeric_limits<qint32>::max()));
}

void ZipEngine::setSelfExtractorString(int index, const QString &v)
{
    setIndexed(m_settings.selfExtractorStrings, index, v);
}

void ZipEngine::setSelfExtractorMessage(int index, const QString &v)
{
    setIndexed(m_settings.selfExtractorMessages, index, v);
}

// Frames every operation: it refuses a nested start, takes the settings, checks chosen entries and
// resets the mark on each way out. The template can live in this source file because all its
// callers do.
template<typename Run>
int ZipEngine::runOperation(Operation operation, Run run)
{
    // Handlers run inside the call, so one that starts another operation arrives here and gets
    // Busy, with no completion event and without disturbing the running operation's state.
    if (m_activeOperation != NoOperation)
        return ZipResult::Busy;
    m_activeOperation = operation;
    // An abort requested before the start is dropped here; only one set from now on concerns this
    // operation.
    m_abort = false;
    m_resultReason.clear();
    // Copied before the one-time settings are cleared below. Setters called by handlers during the
    // run change m_settings, not this copy, so sources they add stay for the next zip or preview.
    const ZipSettings settings = m_settings;
    if (operation == ZipOperation || operation == PreviewOperation) {
        m_settings.fileSpecs.clear(); // the sources serve one zip
        m_settings.existingSeal.clear();
        m_settings.existingPieceSeals.clear();
    }
    if (operation == ZipOperation)
        m_lastUpdate = {};
    // Entries chosen by their places in a listing: only in the archive so listed.
    if (!settings.entryIndexes.isEmpty() && operation != ListOperation
        && FileState::of(settings.archivePath) != m_listedArchive) {
        // Raised while the operation is still marked as active, so handlers can read which one
        // ended.
        ZipEvents::completed(*this, {}, ZipResult::ArchiveChanged);
        m_activeOperation = NoOperation;
        return ZipResult::ArchiveChanged;
    }
    // Recorded before the listing reads the file: if the archive is replaced meanwhile, the later
    // comparison fails instead of accepting places from the old file.
    if (operation == ListOperation)
        m_listedArchive = FileState::of(settings.archivePath);
    int result = ZipResult::Success;
    try {
        result = run(settings);
    } catch (...) {
        // Without this reset, an exception would leave the engine answering Busy to every later
        // start.
        m_activeOperation = NoOperation;
        throw;
    }
    m_activeOperation = NoOperation;
    return result;
}

// Device and inode reveal a file swapped in under the same name even when size and time agree. An
// empty path or a failed stat gives the default state, whose size of -1 no existing file has.
ZipEngine::FileState ZipEngine::FileState::of(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec)};
}

int ZipEngine::StartZip()
{
    return runOperation(ZipOperation, [this](const ZipSettings &settings) {
        return ZipCreateOperation(*this, settings, m_abort, m_threads).zip();
    });
}

int ZipEngine::StartPreview(bool computeCompressedSizes)
{
    return runOperation(PreviewOperation, [this, computeCompressedSizes](const ZipSettings &settings) {
        return ZipCreateOperation(*this, settings, m_abort, m_threads).preview(computeCompressedSizes);
    });
}

int ZipEngine::StartTest()
{
    return runOperation(TestOperation, [this](const ZipSettings &settings) {
        return ZipTestOperation(*this, settings, m_abort, m_threads).run();
    });
}

int ZipEngine::ListArchive()
{
    return runOperation(ListOperation, [this](const ZipSettings &settings) {
        return ZipListOperation(*this, settings, m_abort, m_threads).run();
    });
}

int ZipEngine::StartUnzip()
{
    return runOperation(UnzipOperation, [this](const ZipSettings &settings) {
        // Looked up once at the start, so the operation knows whether a handler exists to be asked
        // about each entry.
        const bool ask = isSignalConnected(QMetaMethod::fromSignal(&ZipEngine::UnzipPreprocessingFile));
        return ZipUnzipOperation(*this, settings, m_abort, ask, m_threads).run();
    });
}

int ZipEngine::StartRemove()
{
    return runOperation(RemoveOperation, [this](const ZipSettings &settings) {
        return ZipRemoveOperation(*this, settings, m_abort).run();
    });
}

// isSignalConnected() is protected in QObject, so the operation classes need these public queries
// to learn whether an event has a listener.
bool ZipEngine::listensToListingFile() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ZipEngine::ListingFile));
}

bool ZipEngine::listensToDiskRequests() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&ZipEngine::InsertDisk));
}

bool ZipEngine::listensToEntries() const
{
    for (const QMetaMethod &event : {QMetaMethod::fromSignal(&ZipEngine::TestingFile),
                                     QMetaMethod::fromSignal(&ZipEngine::TestingFile64),
                                     QMetaMethod::fromSignal(&ZipEngine::FileStatus),
                                     QMetaMethod::fromSignal(&ZipEngine::FileStatus64),
                                     QMetaMethod::fromSignal(&ZipEngine::GlobalStatus),
                                     QMetaMethod::fromSignal(&ZipEngine::GlobalStatus64)}) {
        if (isSignalConnected(event))
            return true;
    }
    return false;
}

int ZipEngine::GetArchiveInfo(qint32 &TotalFiles, qint64 &CompressedBytes, qint64 &UncompressedBytes,
                              short &CompressionRatio, bool &IsZipFileSpanned)
{
    ZipArchiveReader reader;
    const int result = reader.open(m_settings.archivePath, m_settings.password, ZipArchiveReader::NoHeaderCheck);
    // Set even when opening failed; the other results are written only on success.
    IsZipFileSpanned = reader.diskCount() > 1;
    if (result != ZipResult::Success)
        return result;
    quint64 compressed = 0;
    quint64 uncompressed = 0;
    const quint64 count = reader.entryCount();
    for (quint64 i = 0; i < count; ++i) {
        const ZipEntryInfo entry = reader.entry(i);
        compressed += entry.compressedSize;
        uncompressed += entry.size;
    }
    // Capped rather than wrapped: 3000000000 entries would be reported as 2147483647.
    TotalFiles = qint32(std::min<quint64>(count, std::numeric_limits<qint32>::max()));
    CompressedBytes = qint64(compressed);
    UncompressedBytes = qint64(uncompressed);
    CompressionRatio = ZipCounts::ratio(uncompressed, compressed);
    return ZipResult::Success;
}

QString ZipEngine::CodeText(int kind, int code)
{
    return ZipResult::text(kind, code);
}
