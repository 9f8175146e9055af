#include "program/run/modfileverify.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/pb.h"

#include <QApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace modFileVerify {

namespace {

enum class Outcome { Equal, Different, Cancelled };

frmMain *MainWindow()
{
    return qobject_cast<frmMain *>(ProgramWindows::mainWindow());
}

// Says in an attended run that a file cannot be read.
void CannotAccess(const QString &fileName)
{
    if (!RunState::InScheduled)
        SystemMessageBox::show(MainWindow(), QStringLiteral("Cannot access file ") + ShownName::escaped(fileName),
                               MsgBoxStyle::OKOnly | MsgBoxStyle::Critical, QStringLiteral("Verification Error"));
}

// How a file to be compared was opened.
enum class Opening { Opened, Failed, NotRegular };

// Opens the file at `path` to be compared into `file`: without ever waiting for it (a
// named pipe put at the name would hold the comparison until someone wrote into it), and
// only when it is a regular file.
Opening OpenToCompare(QFile &file, const QString &path)
{
    if (SharedFolderFile::openForReading(file, path))
        return Opening::Opened;
    return errno == EINVAL ? Opening::NotRegular : Opening::Failed;
}

// A file that is not a regular one holds no copy of the archive: a difference, which
// names it.
bool NotARegularFile(const QString &fileName)
{
    modCommon::Trace(fileName + QStringLiteral(" is not a regular file; it was not read."), true, true);
    modCommon::Trace(QStringLiteral("Verification Failed!"), true, true);
    return false;
}

// Reads a file's blocks at given offsets, in rising order; a file that cannot seek (a
// disc copy) is read forwards, the bytes in between passed over.
class BlockReader
{
public:
    explicit BlockReader(QIODevice &device) : m_device(device) {}

    // Reads length bytes at offset into the buffer; false when the read fails or falls short.
    bool readAt(qint64 offset, QByteArray &buffer, qint64 length)
    {
        if (offset != m_position) {
            const bool moved = m_device.isSequential()
                                   ? offset > m_position && m_device.skip(offset - m_position) == offset - m_position
                                   : m_device.seek(offset);
            if (!moved)
                return false;
            m_position = offset;
        }
        const qint64 read = m_device.read(buffer.data(), length);
        if (read > 0)
            m_position += read;
        return read == length;
    }

private:
    QIODevice &m_device;
    qint64 m_position = 0;
};

// The same length bytes at offset in both files, read into their buffers.
bool SameAt(BlockReader &source, BlockReader &target, qint64 offset, QByteArray &sourceBuffer,
            QByteArray &targetBuffer, qint64 length)
{
    return source.readAt(offset, sourceBuffer, length) && target.readAt(offset, targetBuffer, length) &&
           std::memcmp(sourceBuffer.constData(), targetBuffer.constData(), size_t(length)) == 0;
}

void SetMaximum(frmMain *main)
{
    if (!main)
        return;
    for (QProgressBar *bar : {static_cast<QProgressBar *>(main->AltMinorStatus), static_cast<QProgressBar *>(main->AltMajorStatus),
                              static_cast<QProgressBar *>(main->MinorStatus), static_cast<QProgressBar *>(main->MajorStatus)})
        bar->setMaximum(100);
}

void ShowProgress(frmMain *main, double percent)
{
    if (!main)
        return;
    if (RunState::IsCollapsed) {
        main->AltMinorStatus->setValue(int(percent));
        main->AltMajorStatus->setValue(int(percent));
    } else {
        main->MajorStatus->setValue(qRound(percent));
        main->MinorStatus->setValue(qRound(percent));
    }
}

Outcome Compare(QIODevice &sourceFile, QIODevice &targetFile, VerifyMode Mode)
{
    const qint64 length = sourceFile.size();
    if (length != targetFile.size())
        return Outcome::Different;
    BlockReader source(sourceFile);
    BlockReader target(targetFile);
    const qint64 blocks = qMax<qint64>(1, length / BlockSize);
    frmMain *main = MainWindow();
    SetMaximum(main);

    QByteArray sourceBuffer(BlockSize, '\0');
    QByteArray targetBuffer(BlockSize, '\0');
    for (qint64 x = 1; x <= blocks; ++x) {
        const qint64 offset = (x - 1) * BlockSize;
        // A file shorter than one block takes part with the bytes it holds.
        if (!SameAt(source, target, offset, sourceBuffer, targetBuffer, qMin(BlockSize, length - offset)))
            return Outcome::Different;
        if (Mode == Fast)
            break;
        ShowProgress(main, double(x) / double(blocks) * 100);
        if (main && main->XZip->AbortRequested())
            return Outcome::Cancelled;
        QApplication::processEvents();
    }

    // The rest after the last full block; nothing when the file is shorter than a block.
    const qint64 rest = blocks * BlockSize < length ? length % BlockSize : 0;
    if (rest == 0)
        return Outcome::Equal;
    QByteArray sourceRest(rest, '\0');
    QByteArray targetRest(rest, '\0');
    return SameAt(source, target, blocks * BlockSize, sourceRest, targetRest, rest) ? Outcome::Equal
                                                                                    : Outcome::Different;
}

} // namespace

bool CompareFiles(const QString &strSource, const QString &strTarget, VerifyMode Mode)
{
    QFile source;
    switch (OpenToCompare(source, strSource)) {
    case Opening::Opened:
        return CompareFiles(&source, strSource, strTarget, Mode);
    case Opening::Failed:
        return CompareFiles(nullptr, strSource, strTarget, Mode);
    case Opening::NotRegular:
        break;
    }
    return NotARegularFile(strSource);
}

bool CompareFiles(QIODevice *Source, const QString &strSource, const QString &strTarget, VerifyMode Mode)
{
    if (!Source) {
        CannotAccess(strSource);
        return false;
    }
    QFile target;
    switch (OpenToCompare(target, strTarget)) {
    case Opening::Opened:
        break;
    case Opening::Failed:
        CannotAccess(strTarget);
        return false;
    case Opening::NotRegular:
        return NotARegularFile(strTarget);
    }
    switch (Compare(*Source, target, Mode)) {
    case Outcome::Equal:
        modCommon::Trace(QStringLiteral("Verification Succeeded"), false, true);
        return true;
    case Outcome::Cancelled:
        modCommon::Trace(QStringLiteral("Verification Cancelled!"));
        return false;
    case Outcome::Different:
        break;
    }
    modCommon::Trace(QStringLiteral("Verification Failed!"), true, true);
    return false;
}

} // namespace modFileVerify
