/*
 * Shows the frames of one clip in turn, driven by a timer. Open loads the clip and sets the
 * interval without starting it, Play starts at frame 0, and each timeout advances m_Frame and asks
 * for a repaint. Close stops the timer before it empties the clip, because nextFrame divides by
 * the number of frames.
 */
#include "program/ui/animationcontrol.h"

#include "platform/ole/componenterror.h"
#include "platform/profile/sharedfolderfile.h"

#include <QFile>
#include <QPainter>

#include <cerrno>

AnimationControl::AnimationControl(QWidget *parent)
    : QWidget(parent)
{
    m_Timer.setTimerType(Qt::PreciseTimer);
    connect(&m_Timer, &QTimer::timeout, this, &AnimationControl::nextFrame);
}

void AnimationControl::Open(const QString &path)
{
    // Closing first means that a throw below leaves the control empty instead of showing the old
    // clip.
    Close();
    // Read back from a temporary folder: a named pipe or device put at its name is never
    // waited on.
    QFile file;
    if (!SharedFolderFile::openForReading(file, path))
        throw ComponentError(QFileDevice::OpenError, QStringLiteral("Cannot open the clip %1: %2").arg(path, qt_error_string(errno)),
                             QStringLiteral("AnimationControl"));
    std::optional<AnimationClip> clip = AnimationClip::fromBytes(file.readAll());
    if (!clip)
        throw ComponentError(QFileDevice::ReadError, QStringLiteral("%1 holds no animation clip").arg(path),
                             QStringLiteral("AnimationControl"));
    m_Clip = std::move(*clip);
    m_FileName = path;
    // Microseconds to whole milliseconds: 66667 becomes 67.
    m_Timer.setInterval(qRound(m_Clip.frameMicroseconds / 1000.0));
    updateGeometry();
    update();
}

void AnimationControl::Play()
{
    if (m_Clip.frames.isEmpty())
        return;
    m_Frame = 0;
    m_Timer.start();
    update();
}

void AnimationControl::Close()
{
    m_Timer.stop();
    m_Clip = AnimationClip();
    m_FileName.clear();
    m_Frame = 0;
    updateGeometry();
    update();
}

QSize AnimationControl::sizeHint() const
{
    // A default QSize is -1 x -1 and so invalid, which gives an empty control 32 x 32.
    return m_Clip.size.isValid() ? m_Clip.size : QSize(32, 32);
}

void AnimationControl::paintEvent(QPaintEvent *)
{
    if (m_Clip.frames.isEmpty())
        return;
    const QImage &frame = m_Clip.frames.at(m_Frame);
    QPainter painter(this);
    painter.drawImage(QRect(QPoint(), frame.size()).translated(rect().center() - frame.rect().center()), frame);
}

void AnimationControl::nextFrame()
{
    // With 3 frames the index runs 0, 1, 2, 0.
    m_Frame = (m_Frame + 1) % int(m_Clip.frames.size());
    update();
}
