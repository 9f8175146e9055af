/*
 * Saves and restores window positions as four numbers in twips, while all fitting is done in
 * pixels. store() writes what placeTwips() reads; restore() parses that text, or takes the current
 * place when there is none, and sends it through place(), which picks a screen and keeps the
 * window within its work area. Screens are chosen by the outer frame, but the rectangles stored
 * and set are client areas, so the frame margins are added or taken off at each step.
 */
#include "program/store/windowplace.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/profile/inifile.h"
#include "program/store/modregistry.h"
#include "program/ui/desktopscreen.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/screenfit.h"
#include "program/ui/twips.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QStringList>
#include <QWidget>

namespace WindowPlace {

namespace {

const QString SettingsKey = QStringLiteral("Software\\Pendrel");

// The work area of the screen that holds most of the frame; none holds it: the primary's.
const QScreen *screenOf(const QRect &frame)
{
    // Stays null when the frame overlaps no work area, and the callers then choose their own
    // fallback. On equal overlaps the screen listed first wins.
    const QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect common = screen->availableGeometry().intersected(frame);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// The design's place (twips) moved from the screen it lies on (the primary one's when none)
// to the same spot of the work area of the screen the window belongs to.
QRect onOwnersScreen(const QWidget &form, const QRect &twips)
{
    const QRect client(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
                       Twips::toPixels(twips.height()));
    const QScreen *from = screenOf(client.marginsAdded(ScreenFit::frameMargins(form)));
    if (!from)
        from = QGuiApplication::primaryScreen();
    const QScreen *to = DesktopScreen::ownerScreenOf(&form);
    if (!from || !to || from == to)
        return twips;
    // Only the offset between the two work areas is applied: from one at 0,0 to one at 1920,0, a
    // window 100 pixels from the left edge lands at 2020.
    const QPoint shift = to->availableGeometry().topLeft() - from->availableGeometry().topLeft();
    return twips.translated(Twips::fromPixels(shift.x()), Twips::fromPixels(shift.y()));
}

} // namespace

QRect placeTwips(const QWidget &form)
{
    // A window without a valid normal geometry falls back to its current one.
    const QRect normal = form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry();
    return {Twips::fromPixels(normal.x()), Twips::fromPixels(normal.y()), Twips::fromPixels(normal.width()),
            Twips::fromPixels(normal.height())};
}

void place(QWidget &form, const QRect &twips)
{
    QRect client(Twips::toPixels(twips.x()), Twips::toPixels(twips.y()), Twips::toPixels(twips.width()),
                 Twips::toPixels(twips.height()));
    const QMargins margins = ScreenFit::frameMargins(form);
    const QScreen *screen = screenOf(client.marginsAdded(margins));
    if (!screen) {
        screen = DesktopScreen::ownerScreenOf(&form);
        // The margins are added so that the frame, not the client area, starts at the corner.
        if (screen)
            client.moveTopLeft(screen->availableGeometry().topLeft() + QPoint(margins.left(), margins.top()));
    }
    if (screen) {
        const QRect area = screen->availableGeometry().marginsRemoved(margins);
        // The minimum size is applied last and so wins over the work area: a window whose minimum
        // is larger than the screen stays larger.
        client.setSize(client.size().boundedTo(area.size()).expandedTo(form.minimumSize()));
        // The size must be settled before this, since the limit depends on it. QRect::right() is
        // left + width - 1, hence the + 1: in an area from 0 to 1919, a client 800 wide can start
        // at 1120 at most, so 1500 becomes 1120. The inner qMax keeps the upper bound from falling
        // below the lower one when the window is wider than the area; it then starts at the left
        // edge.
        client.moveLeft(qBound(area.left(), client.left(), qMax(area.left(), area.right() - client.width() + 1)));
        client.moveTop(qBound(area.top(), client.top(), qMax(area.top(), area.bottom() - client.height() + 1)));
    }
    form.setGeometry(client);
    // Without its frame the place was a guess: fitted again once the frame is known.
    if (!form.isVisible())
        ScreenFit::fitWhenFramed(form);
}

void centre(QWidget &form)
{
    const QRect area = DesktopScreen::workAreaOf(&form);
    if (area.isEmpty())
        return;
    const QMargins margins = ScreenFit::frameMargins(form);
    // The outer frame is what gets centred; the client's corner is then found by stepping back in
    // by the left and top margins.
    QRect frame(QPoint(), form.size().grownBy(margins));
    frame.moveCenter(area.center());
    form.setGeometry(ScreenFit::fitted(form, QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), form.size())));
    if (!form.isVisible())
        ScreenFit::fitWhenFramed(form);
}

bool restore(QWidget &form, const QString &valueName)
{
    const QString stored =
        modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, valueName, QString());
    // Taken before anything moves: it supplies the place when nothing is stored, the limits for
    // negative positions and the size after an unreadable value.
    const QRect now = placeTwips(form);
    if (stored.isEmpty()) {
        place(form, onOwnersScreen(form, now));
        return false;
    }
    const QStringList parts = stored.split(u',');
    double value[4] = {};
    bool readable = parts.size() >= 4;
    // The flag is both result and loop condition, so reading stops at the first part that is no
    // number. Parts after the fourth are ignored.
    for (int k = 0; readable && k < 4; ++k)
        value[k] = Profile::toNumber(parts[k], &readable);
    if (readable) {
        // Whole pixels, and no measure beyond what any screen could show.
        const auto whole = [](double twips) { return Twips::fromPixels(Twips::toPixels(qBound(-1e8, twips, 1e8))); };
        // The limit is the window's current width, not the stored one: with a width of 6000, a
        // left of -7000 becomes 0, while -3000 is passed on for place() to pull into the work
        // area.
        place(form, QRect(value[0] < -now.width() ? 0 : whole(value[0]), value[1] < -now.height() ? 0 : whole(value[1]),
                          qMax(0, whole(value[2])), qMax(0, whole(value[3]))));
    } else {
        MManipulateMsgBox::MessageBox(&form,
                                      QStringLiteral("Invalid Window Position!  This may be caused by corruption of "
                                                     "your application settings.Reverting to default positioning"),
                                      MsgBoxStyle::Exclamation, {}, true);
        place(form, QRect(0, 0, now.width(), now.height()));
    }
    // Also reached after an unreadable value, so true does not mean that the stored place was
    // used.
    return true;
}

void store(const QWidget &form, const QString &valueName)
{
    const QRect place = placeTwips(form);
    modRegistry::SaveSettingString(modRegistry::HKEY_CURRENT_USER, SettingsKey, valueName,
                                   QStringLiteral("%1,%2,%3,%4")
                                       .arg(place.x())
                                       .arg(place.y())
                                       .arg(place.width())
                                       .arg(place.height()));
}

} // namespace WindowPlace
