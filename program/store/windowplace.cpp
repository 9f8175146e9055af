#include "program/store/windowplace.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/inifile.h"
#include "program/store/modregistry.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace WindowPlace {

namespace {

const QString SettingsKey = QStringLiteral("Software\\Pendrel");

// A window that lies on no screen any more goes to the primary screen's top left corner.
void keepOnAScreen(QWidget &form)
{
    const QRect frame = form.frameGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        form.move(primary->availableGeometry().topLeft());
}

} // namespace

// The window's frame in twips.
QRect frameTwips(const QWidget &form)
{
    const QRect frame = form.frameGeometry();
    return {Twips::fromPixels(frame.x()), Twips::fromPixels(frame.y()), Twips::fromPixels(frame.width()),
            Twips::fromPixels(frame.height())};
}

// Moves the window's frame to left, top with the frame size width x height (twips).
void placeFrame(QWidget &form, double left, double top, double width, double height)
{
    const QSize margins = form.frameGeometry().size() - form.geometry().size();
    form.move(Twips::toPixels(left), Twips::toPixels(top));
    form.resize(qMax(0, Twips::toPixels(width) - margins.width()), qMax(0, Twips::toPixels(height) - margins.height()));
}

void restore(QWidget &form, const QString &valueName)
{
    const QString stored =
        modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, valueName, QString());
    if (stored.isEmpty())
        return;
    const QStringList parts = stored.split(u',');
    double place[4] = {};
    bool readable = parts.size() >= 4;
    for (int k = 0; readable && k < 4; ++k)
        place[k] = Profile::toNumber(parts[k], &readable);
    const QRect frame = frameTwips(form);
    if (readable) {
        placeFrame(form, place[0] < -frame.width() ? 0 : place[0], place[1] < -frame.height() ? 0 : place[1],
                   place[2], place[3]);
    } else {
        MManipulateMsgBox::MessageBox(&form,
                                      QStringLiteral("Invalid Window Position!  This may be caused by corruption of "
                                                     "your application settings.Reverting to default positioning"),
                                      MsgBoxStyle::Exclamation, {}, true);
        form.move(0, 0);
    }
    keepOnAScreen(form);
}

void store(const QWidget &form, const QString &valueName)
{
    // The normal window's frame: the margins of the frame around the normal place.
    const QRect frame = form.frameGeometry();
    const QRect inner = form.geometry();
    const QRect normal = form.normalGeometry().isValid() ? form.normalGeometry() : inner;
    const QRect place = normal.adjusted(frame.left() - inner.left(), frame.top() - inner.top(),
                                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, valueName,
                                   QStringLiteral("%1,%2,%3,%4")
                                       .arg(Twips::fromPixels(place.x()))
                                       .arg(Twips::fromPixels(place.y()))
                                       .arg(Twips::fromPixels(place.width()))
                                       .arg(Twips::fromPixels(place.height())));
}

} // namespace WindowPlace
