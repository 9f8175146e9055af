#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The window shown while the program starts: no title bar, centred on the screen. It
// closes itself at the first tick of its timer (3 s after it loaded; the timer ticks
// only while events are processed) or at a key that gives a character; a click does
// nothing.
class frmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit frmSplash(QWidget *parent = nullptr);

    QLabel *lblTitle;
    QLabel *lblVersion;
    QTimer *Timer1;

    // "Version " and the program's major, minor and revision numbers.
    static QString VersionText();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Unload();
};
