/*
 * Small helpers for the program's windows: a picture found by key, the system's version, a date
 * box shown dated or blank, and a digits-only filter. The filter works in two steps:
 * AcceptOnlyNumbers hangs a NumberKeys object on the box, and that object asks ValidateNumbers
 * about a key's character before the box sees it. The other helpers stand alone.
 */
#include "program/ui/sharedhelpers.h"

#include "program/store/programwindows.h"
#include "program/ui/dtpicker.h"
#include "program/ui/imagelist.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace modFunctions {

namespace {

// Swallows the typed characters that ValidateNumbers refuses.
class NumberKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    // These keys can carry a character too (Tab 9, Enter 13, Escape 27), which ValidateNumbers
    // would turn into 0, so they are let through before it is asked.
    static bool isWindowKey(int key)
    {
        return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
               key == Qt::Key_Escape;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The keys the window moves and answers with (Tab, Enter, Escape) are the window's,
        // never the box's characters.
        if (event->type() == QEvent::KeyPress && !isWindowKey(static_cast<QKeyEvent *>(event)->key())) {
            const QString text = static_cast<QKeyEvent *>(event)->text();
            if (!text.isEmpty() && ValidateNumbers(text.at(0).unicode()) == 0)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

OlePicture GetPicture(const QString &sFilename)
{
    QWidget *main = ProgramWindows::mainWindow();
    const ImageList *images = main ? main->findChild<ImageList *>(QStringLiteral("MenuIcons")) : nullptr;
    OlePicture picture;
    for (int i = 0; images && i < images->count(); ++i) {
        if (images->key(i) == sFilename)
            picture = images->picture(i);
    }
    return picture;
}

OsVersionInfo GetOS()
{
    return OsVersion::current();
}

void SetDateFmt(DTPicker *dtp)
{
    const QVariant value = dtp->Value();
    if (!value.isNull() && value.toDate() != DTPicker::ZeroDate) {
        dtp->setFormat(DTPicker::dtpShortDate);
        return;
    }
    // A value that gets this far is the zero date. Without a check box it stays in the picker, and
    // only the blank format hides it.
    if (!value.isNull() && dtp->CheckBox())
        dtp->setValue(QString());
    dtp->setFormat(DTPicker::dtpCustom);
    dtp->setCustomFormat(QStringLiteral(" "));
}

int ValidateNumbers(int key)
{
    constexpr int Backspace = 8;
    const bool digit = key >= '0' && key <= '9';
    // For example '7' (55) comes back as 55, and 'a' (97) as 0.
    return digit || key == Backspace ? key : 0;
}

void AcceptOnlyNumbers(QWidget *box)
{
    // The box owns the filter, which is deleted with it.
    box->installEventFilter(new NumberKeys(box));
}

} // namespace modFunctions
