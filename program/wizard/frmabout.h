#pragma once

#include <QDialog>
#include <QImage>

class AnimationControl;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class ThreedLine;

// The about box: the program's version and heading, a short animation, the logo drawn in
// with a sweep shortly after loading (the window cannot be closed meanwhile), the
// system's version as the tip of System Info..., which starts the desktop's
// system-information program.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    // Makes the program load this window for the name "frmAbout".
    static void install();

    // Reads the value SubKeyRef of the key KeyName below KeyRoot into KeyVal, without
    // asking for any right to change the key; a trailing NUL character is dropped. True
    // when it was read; otherwise KeyVal is empty.
    static bool GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    // Starts the system-information program, or says over the box that it cannot.
    void StartSysInfo();
    void tmrLogo_Timer();
    void cmdOK_Click();

    // True while the logo is being drawn: the window refuses to close.
    bool InDrawLogo = false;

    QFrame *ctlFrame1;
    QLabel *Image1;
    QLabel *lblDescription;
    QLabel *lblVersion;
    AnimationControl *Animation1;
    QLabel *picLogo;
    ThreedLine *ThreedLine1;
    QPushButton *cmdSysInfo;
    QPushButton *cmdOK;
    QTimer *tmrLogo;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    void Form_Unload();

    // What the window keeps drawn on itself: the logo's sweep.
    QImage m_canvas;
    bool m_unloaded = false;
};
