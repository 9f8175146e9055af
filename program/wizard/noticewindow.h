#pragma once

#include "platform/ole/olepicture.h"

#include <QString>
#include <QWidget>

#include <functional>

// The slide-in notice ("frmTip"): a small window that slides up at the bottom right of
// the work area, shows a text and perhaps an action button, and slides away by itself.
// The settings are public and outlive each notice: the main window keeps one notice
// window and shows every notice through it.
class NoticeWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Milliseconds the notice stays up after it has slid in.
    qint32 TipDelay = 0;
    // The remaining seconds are counted down in the heading.
    bool TipCountDown = false;
    // The action button is shown; its caption (empty: the button's own) and picture.
    bool TipButton = false;
    QString TipButtonCaption;
    OlePicture TipButtonPicture;

    // The notice's text (the label "TipText").
    virtual void setTipText(const QString &text) = 0;
    // Sizes, places and slides the window in; it slides away after TipDelay.
    virtual void ShowTip() = 0;

    // Makes a new notice window: the notice window installs it for itself, tests install
    // fakes. Null while none is installed.
    using Factory = std::function<NoticeWindow *()>;
    static void setFactory(Factory factory);
    static NoticeWindow *create();

signals:
    // The action button was pressed (the window goes at once), with its caption.
    void ButtonClicked(const QString &caption);
    // The notice slid away by itself, with the button's caption.
    void TipClosing(const QString &caption);
};
