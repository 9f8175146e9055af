#pragma once

#include "program/ui/animationclip.h"

#include <QTimer>
#include <QWidget>

// Plays an animation clip from a file, over and over, centred in the control. The
// control keeps the name of the file it opened until the clip is closed. Its dynamic
// property "Tag" is free for its owner.
class AnimationControl : public QWidget
{
    Q_OBJECT

public:
    explicit AnimationControl(QWidget *parent = nullptr);

    // Opens the clip in the file (closing an open one); an unreadable file or one that
    // holds no clip is an unexpected error, and the control is then left closed.
    void Open(const QString &path);
    // Starts the open clip from its first frame; nothing happens without one.
    void Play();
    // Stops and forgets the clip and its file; the control shows nothing.
    void Close();

    // The file of the open clip; empty when none is open.
    QString FileName() const { return m_FileName; }
    bool IsPlaying() const { return m_Timer.isActive(); }
    int FrameCount() const { return int(m_Clip.frames.size()); }
    int CurrentFrame() const { return m_Frame; }
    int FrameInterval() const { return m_Timer.interval(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nextFrame();

    AnimationClip m_Clip;
    QString m_FileName;
    int m_Frame = 0;
    QTimer m_Timer;
};
