#include "platform/dialogs/msgboxstyle.h"

#include <QEvent>
#include <QKeyEvent>

namespace MsgBoxStyle {

namespace {

// Keeps a box that has no escape button open against the window's close button and
// Escape (Qt would answer them with No or Abort): only a choice answers it.
class ChoiceOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel);
    }
};

} // namespace

QList<QMessageBox::StandardButton> buttons(int style)
{
    switch (style & 7) {
    case OKCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case AbortRetryIgnore:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case YesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case YesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case RetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

QMessageBox::Icon icon(int style)
{
    switch (style & 0x70) {
    case Critical:
        return QMessageBox::Critical;
    case Question:
        return QMessageBox::Question;
    case Exclamation:
        return QMessageBox::Warning;
    case Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton defaultButton(int style)
{
    const auto list = buttons(style);
    const int index = (style & 0x300) >> 8;
    return index < list.size() ? list[index] : QMessageBox::NoButton;
}

QMessageBox::StandardButton escapeButton(int style)
{
    switch (style & 7) {
    case OKOnly:
        return QMessageBox::Ok;
    case OKCancel:
    case YesNoCancel:
    case RetryCancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::NoButton;
    }
}

int result(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return OK;
    case QMessageBox::Cancel:
        return Cancel;
    case QMessageBox::Abort:
        return Abort;
    case QMessageBox::Retry:
        return Retry;
    case QMessageBox::Ignore:
        return Ignore;
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return 0;
    }
}

void apply(QMessageBox &box, const QString &text, const QString &title, int style)
{
    // Texts join names and paths others chose: never read as markup, which could hide
    // words of the text or make a link of them.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(title);
    box.setIcon(icon(style));
    QMessageBox::StandardButtons set;
    for (auto button : buttons(style))
        set |= button;
    box.setStandardButtons(set);
    if (const auto chosen = defaultButton(style); chosen != QMessageBox::NoButton)
        box.setDefaultButton(chosen);
    if (const auto escape = escapeButton(style); escape != QMessageBox::NoButton)
        box.setEscapeButton(escape);
    else
        box.installEventFilter(new ChoiceOnly(&box));
}

} // namespace MsgBoxStyle
