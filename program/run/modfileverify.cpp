#include "program/run/modfileverify.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/zip/zipengine.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/ui/pb.h"

#include <QApplication>
#include <QFile>

#include <cstring>

namespace modFileVerify {

namespace {

enum class Outcome { Equal, Different, Cancelled };

frmMain *MainWindow()
{
    return qobject_cast<frmMain *>(ProgramWindows::mainWindow());
}

// Opens a file for reading its bytes; says so in an attended run when it cannot.
bool OpenForReading(QFile &file)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    if (!RunState::InScheduled)
        SystemMessageBox::show(MainWindow(), QStringLiteral("Cannot access file ") + file.fileName(),
                               MsgBoxStyle::OKOnly | MsgBoxStyle::Critical, QStringLiteral("Verification Error"));
    return false;
}

// Reads length bytes at offset into the buffer; false when the read fails or falls short.
bool ReadAt(QFile &file, qint64 offset, QByteArray &buffer, qint64 length)
{
    return file.seek(offset) && file.read(buffer.data(), length) == length;
}

// The same length bytes at offset in both files, read into their buffers.
bool SameAt(QFile &source, QFile &target, qint64 offset, QByteArray &sourceBuffer, QByteArray &targetBuffer,
            qint64 length)
{
    return ReadAt(source, offset, sourceBuffer, length) && ReadAt(target, offset, targetBuffer, length) &&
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

Outcome Compare(QFile &source, QFile &target, VerifyMode Mode)
{
    const qint64 length = source.size();
    if (length != target.size())
        return Outcome::Different;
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
    QFile source(strSource);
    if (!OpenForReading(source))
        return false;
    QFile target(strTarget);
    if (!OpenForReading(target))
        return false;
    switch (Compare(source, target, Mode)) {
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
