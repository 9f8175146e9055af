#include "platform/zip/ziptestoperation.h"

#include "platform/system/fileattributes.h"
#include "platform/zip/zipengine.h"
#include "platform/zip/zipresult.h"

#include <QDateTime>
#include <QFile>

#include <zip.h>

#include <sys/stat.h>

namespace {

constexpr zip_uint64_t ReadBlock = 1 << 20;

int warningFor(int libzipError)
{
    switch (libzipError) {
    case ZIP_ER_CRC:
        return ZipResult::WarnCrcError;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return ZipResult::WarnWrongPassword;
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
        return ZipResult::WarnUnsupported;
    default:
        return ZipResult::WarnDataError;
    }
}

// The classic attribute bits of an entry.
int attributesOf(zip_t *archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t external = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &external) != 0)
        return 0;
    if (system != ZIP_OPSYS_UNIX)
        return int(external & 0xff);
    const quint32 mode = external >> 16;
    int attributes = FileAttributes::Normal;
    if (S_ISDIR(mode))
        attributes |= FileAttributes::Directory;
    if (!(mode & S_IWUSR))
        attributes |= FileAttributes::ReadOnly;
    return attributes | int(external & 0xff);
}

} // namespace

ZipTestOperation::ZipTestOperation(ZipEngine &engine, const ZipSettings &settings, const std::atomic_bool &abort)
    : m_engine(engine)
    , m_settings(settings)
    , m_abort(abort)
    , m_perFileEvents(settings.runSwitch)
{
}

int ZipTestOperation::run()
{
    int result = ZipResult::Success;
    if (m_settings.archivePath.isEmpty()) {
        result = ZipResult::NoArchivePath;
    } else {
        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(m_settings.archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!archive) {
            result = ZipResult::ArchiveUnreadable;
        } else {
            if (!m_settings.password.isEmpty())
                zip_set_default_password(archive, m_settings.password.toUtf8().constData());
            result = testEntries(archive);
            zip_discard(archive);
        }
    }
    if (result == ZipResult::Success && m_damaged)
        result = ZipResult::CompletedWithErrors;
    ZipEvents::completed(m_engine, m_counts, result);
    return result;
}

int ZipTestOperation::testEntries(zip_t *archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    m_counts.filesTotal = qint32(count);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &st) == 0)
            m_counts.bytesTotal += st.size;
    }
    int result = ZipResult::Success;
    m_pump.run([&] {
        for (zip_int64_t i = 0; i < count && !m_abort; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            zip_stat_index(archive, zip_uint64_t(i), 0, &st);
            const QString name = QString::fromUtf8(st.name ? st.name : "");
            zip_uint32_t commentLength = 0;
            const char *comment = zip_file_get_comment(archive, zip_uint64_t(i), &commentLength, 0);
            const QString entryComment = QString::fromUtf8(comment, comment ? qsizetype(commentLength) : 0);
            const int attributes = attributesOf(archive, zip_uint64_t(i));
            const QDateTime modified = QDateTime::fromSecsSinceEpoch(st.mtime);
            const bool encrypted = st.encryption_method != ZIP_EM_NONE;
            const quint64 size = st.size;
            const quint64 compressed = st.comp_size;
            const quint32 crc = st.crc;
            const int method = st.comp_method;
            m_pump.post([=, this] {
                if (m_perFileEvents)
                    emit m_engine.TestingFile64(name, entryComment, lowHalf(size), highHalf(size), lowHalf(compressed), highHalf(compressed),
                                                ZipCounts::ratio(size, compressed), attributes, crc, modified, QDateTime(),
                                                QDateTime(), method, encrypted, 0);
            });

            int warning = 0;
            quint64 done = 0;
            zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
            if (!file) {
                warning = warningFor(zip_error_code_zip(zip_get_error(archive)));
            } else {
                QByteArray buffer(qsizetype(ReadBlock), Qt::Uninitialized);
                for (;;) {
                    const zip_int64_t n = zip_fread(file, buffer.data(), ReadBlock);
                    if (n < 0) {
                        warning = warningFor(zip_error_code_zip(zip_file_get_error(file)));
                        break;
                    }
                    if (n == 0 || m_abort)
                        break;
                    done += quint64(n);
                    if (m_perFileEvents && done < size)
                        m_pump.post([=, this] { ZipEvents::fileStatus(m_engine, name, size, compressed, done, false); });
                }
                zip_fclose(file);
            }
            m_pump.post([=, this] {
                if (warning) {
                    warn(name, warning);
                    ++m_counts.filesSkipped;
                    m_counts.bytesSkipped += size;
                } else {
                    ++m_counts.filesProcessed;
                    m_counts.bytesProcessed += size;
                    m_counts.bytesOutput += compressed;
                }
                if (!m_perFileEvents)
                    return;
                ZipEvents::fileStatus(m_engine, name, size, compressed, warning ? done : size, true);
                ZipEvents::globalStatus(m_engine, m_counts);
            });
        }
    });
    if (m_abort)
        result = ZipResult::Aborted;
    return result;
}

void ZipTestOperation::warn(const QString &name, int warning)
{
    m_damaged = true;
    if (m_perFileEvents)
        emit m_engine.Warning(name, warning);
}
