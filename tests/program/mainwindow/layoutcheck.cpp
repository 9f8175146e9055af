#include "tests/program/mainwindow/layoutcheck.h"

#include "program/ui/twips.h"
#include "program/viewers/drawingbox.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace LayoutCheck {

namespace {

QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString nameOf(const QWidget &widget)
{
    const QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                       : widget.objectName();
    const QWidget *parent = widget.parentWidget();
    return parent && !parent->isWindow() && !parent->objectName().isEmpty() ? parent->objectName() + '/' + name : name;
}

// Controls that Qt draws whole: their inner parts are not looked at.
bool isLeaf(const QWidget &widget)
{
    return qobject_cast<const QAbstractButton *>(&widget) || qobject_cast<const QLabel *>(&widget) ||
           qobject_cast<const QLineEdit *>(&widget) || qobject_cast<const QAbstractScrollArea *>(&widget) ||
           qobject_cast<const QComboBox *>(&widget) || qobject_cast<const QAbstractSpinBox *>(&widget) ||
           qobject_cast<const QProgressBar *>(&widget) || qobject_cast<const QTabBar *>(&widget) ||
           qobject_cast<const QMenuBar *>(&widget) || qobject_cast<const QToolBar *>(&widget);
}

QString plain(const QString &caption)
{
    QString shown = caption;
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return shown;
}

// Where a control draws its caption, in its parent's coordinates; empty for none. The
// text's width and one line's height, placed as the control aligns it; a check box or
// option button from its indicator on.
QRect ink(const QWidget &control)
{
    const QFontMetrics metrics = control.fontMetrics();
    const QRect place = control.geometry();
    // What is drawn into a picture box (a chart, lines of text) may lie anywhere in it;
    // its lines of text reach down to its drawing position and across as far as they are
    // printed, inside its border.
    if (const auto *box = qobject_cast<const DrawingBox *>(&control)) {
        const int border = box->frameWidth();
        const QRect printed = box->printedArea();
        const int left = printed.isEmpty() ? 0 : qMin(0, printed.left());
        const int right = printed.isEmpty() ? 0 : qMax(0, printed.right() + 1 - box->contentsRect().width());
        return place.adjusted(left, 0, right,
                              qMax(0, Twips::toPixels(box->CurrentY) + 2 * border - place.height()));
    }
    if (const auto *label = qobject_cast<const QLabel *>(&control)) {
        if (label->text().trimmed().isEmpty() || label->wordWrap())
            return {};
        // The text within the label's border, which the size hint counts too.
        const QSize size = label->sizeHint().shrunkBy(label->contentsMargins());
        const QRect inside = label->contentsRect().translated(place.topLeft());
        return QStyle::alignedRect(label->layoutDirection(), label->alignment(), size, inside);
    }
    if (const auto *box = qobject_cast<const QGroupBox *>(&control)) {
        const QString caption = plain(box->title());
        if (caption.trimmed().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.textAlignment = box->alignment();
        QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        // The blanks that open a caption make room for a switch; they draw nothing.
        const int lead = metrics.horizontalAdvance(caption.left(caption.indexOf(caption.trimmed())));
        label.setLeft(label.left() + lead);
        label.setWidth(qMin(label.width(), metrics.horizontalAdvance(caption.trimmed())));
        return label.translated(place.topLeft());
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control)) {
        const QString caption = plain(button->text());
        if (caption.trimmed().isEmpty() || qobject_cast<const QToolButton *>(button))
            return {};
        const int width = metrics.horizontalAdvance(caption);
        const int height = metrics.height();
        QRect r;
        if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool check = qobject_cast<const QCheckBox *>(button);
            const QRect contents = button->style()->subElementRect(
                check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, button);
            r = QRect(contents.left(), (button->height() - height) / 2, width, height);
            // A caption that wraps (the box asks for no more width than it has) takes the
            // button's lines, within its width.
            if (width > button->width() - contents.left() && button->sizeHint().width() <= button->width())
                r = QRect(contents.left(), 0, button->width() - contents.left(), button->height());
        } else {
            r = QRect((button->width() - width) / 2, (button->height() - height) / 2, width, height);
        }
        return r.translated(place.topLeft());
    }
    return {};
}

class Walker
{
public:
    explicit Walker(const QWidget &window) : m_window(window) {}

    void walk(const QWidget &container)
    {
        const QRect inside = container.rect();
        QList<const QWidget *> shown;
        for (const QObject *object : container.children()) {
            const auto *child = qobject_cast<const QWidget *>(object);
            if (child && !child->isWindow() && child->isVisibleTo(&m_window))
                shown << child;
        }
        for (const QWidget *child : std::as_const(shown)) {
            // Placed wholly out of sight is hidden.
            if (!inside.intersects(child->geometry()))
                continue;
            if (!inside.contains(child->geometry()))
                m_faults << nameOf(*child) + " at " + text(child->geometry()) + " leaves " + nameOf(container) +
                                " of " + text(inside);
            checkCaption(*child, shown);
            // What a scrolling area holds is looked at whole, as it shows when scrolled to.
            if (const auto *scroller = qobject_cast<const QScrollArea *>(child); scroller && scroller->widget())
                walk(*scroller->widget());
            else if (!isLeaf(*child))
                walk(*child);
        }
    }

    QStringList m_faults;

private:
    void checkCaption(const QWidget &control, const QList<const QWidget *> &siblings)
    {
        if (const auto *tabs = qobject_cast<const QTabBar *>(&control))
            checkTabs(*tabs);
        // A caption that wraps needs the height of all its lines.
        if (const auto *label = qobject_cast<const QLabel *>(&control);
            label && label->wordWrap() && !label->text().trimmed().isEmpty()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                m_faults << nameOf(control) + " cuts its caption: needs " + QString::number(needed) + " in " +
                                text(control.geometry());
        }
        const QRect drawn = ink(control);
        if (drawn.isEmpty())
            return;
        const QRect place = control.geometry();
        // The caption fits the control: nothing of it is cut off. A check box that
        // wraps its caption says in its size hint what it needs.
        const auto *box = qobject_cast<const QCheckBox *>(&control);
        if (box && box->sizeHint().width() <= place.width()) {
            const int needed =
                box->hasHeightForWidth() ? box->heightForWidth(place.width()) : box->fontMetrics().height();
            if (needed > place.height())
                m_faults << nameOf(control) + " cuts its caption: needs " + QString::number(needed) + " in " +
                                text(place);
        } else if (!qobject_cast<const QGroupBox *>(&control) && !place.contains(drawn))
            m_faults << nameOf(control) + " cuts its caption: " + text(drawn) + " in " + text(place);
        if (qobject_cast<const QGroupBox *>(&control) && drawn.right() > place.right())
            m_faults << nameOf(control) + " cuts its caption: " + text(drawn) + " in " + text(place);
        // Controls above it in the stacking order must leave its caption free.
        for (qsizetype k = siblings.indexOf(&control) + 1; k < siblings.size(); ++k)
            checkCover(*siblings.at(k), QPoint(), control, drawn);
    }

    // Each tab's caption, as the tab centres it, whole inside its tab and inside the row of
    // tabs; a tab scrolled wholly out of the row is not looked at.
    void checkTabs(const QTabBar &tabs)
    {
        const QFontMetrics metrics = tabs.fontMetrics();
        for (int k = 0; k < tabs.count(); ++k) {
            const QRect tab = tabs.tabRect(k);
            if (!tabs.isTabVisible(k) || !tabs.rect().intersects(tab))
                continue;
            const QString caption = plain(tabs.tabText(k)).trimmed();
            if (caption.isEmpty())
                continue;
            const QSize size(metrics.horizontalAdvance(caption), metrics.height());
            const QRect drawn = QStyle::alignedRect(tabs.layoutDirection(), Qt::AlignCenter, size, tab);
            if (!(tab & tabs.rect()).contains(drawn))
                m_faults << nameOf(tabs) + " cuts the caption of its tab \"" + caption + "\": " + text(drawn) +
                                " in " + text(tab & tabs.rect());
        }
    }

    // A control above the caption (at offset in the caption's container) that draws over
    // it; a frame, or a container that paints no background, covers only by the controls
    // it holds.
    void checkCover(const QWidget &other, const QPoint &offset, const QWidget &control, const QRect &drawn)
    {
        const QRect place = other.geometry().translated(offset);
        if (!place.intersects(drawn))
            return;
        const bool clear =
            qobject_cast<const QGroupBox *>(&other) || (!isLeaf(other) && !other.autoFillBackground());
        if (!clear) {
            m_faults << nameOf(other) + " at " + text(place) + " covers the caption of " + nameOf(control) + " at " +
                            text(drawn);
            return;
        }
        for (const QObject *object : other.children()) {
            const auto *inner = qobject_cast<const QWidget *>(object);
            if (inner && !inner->isWindow() && inner->isVisibleTo(&m_window))
                checkCover(*inner, place.topLeft(), control, drawn);
        }
    }

    const QWidget &m_window;
};

} // namespace

QStringList faults(const QWidget &window)
{
    Walker walker(window);
    walker.walk(window);
    return walker.m_faults;
}

QStringList screenFaults(const QWidget &window)
{
    QStringList found;
    const QScreen *screen = window.screen();
    if (!screen)
        return found;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QString name = nameOf(window);
    if (frame.width() > area.width() || frame.height() > area.height())
        found << name + " is larger than its screen: frame " + text(frame) + " on a work area of " + text(area);
    const QSize margins = frame.size() - window.size();
    const QSize smallest = window.minimumSize() + margins;
    if (smallest.width() > area.width() || smallest.height() > area.height())
        found << name + " cannot be made smaller than " + QString::number(window.minimumWidth()) + 'x' +
                     QString::number(window.minimumHeight()) + " on a work area of " + text(area);
    if (!area.contains(frame))
        found << name + " has its frame off the screen: " + text(frame) + " on a work area of " + text(area);
    return found;
}

namespace {

// Controls that show one line of text at least: fields, button captions and labels.
bool showsText(const QWidget &control)
{
    if (qobject_cast<const QLineEdit *>(&control) || qobject_cast<const QComboBox *>(&control) ||
        qobject_cast<const QAbstractSpinBox *>(&control))
        return true;
    if (const auto *button = qobject_cast<const QAbstractButton *>(&control))
        return !qobject_cast<const QToolButton *>(button) && !plain(button->text()).trimmed().isEmpty();
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return !label->text().trimmed().isEmpty();
    return false;
}

void findFlattened(const QWidget &window, const QWidget &container, QStringList &found)
{
    for (const QObject *object : container.children()) {
        const auto *child = qobject_cast<const QWidget *>(object);
        // Placed wholly out of sight is hidden.
        if (!child || child->isWindow() || !child->isVisibleTo(&window) ||
            !container.rect().intersects(child->geometry()))
            continue;
        const int line = child->fontMetrics().height();
        if (showsText(*child) && child->height() < line)
            found << nameOf(*child) + " at " + text(child->geometry()) + " is lower than its text's " +
                         QString::number(line);
        if (const auto *scroller = qobject_cast<const QScrollArea *>(child); scroller && scroller->widget())
            findFlattened(window, *scroller->widget(), found);
        else if (!isLeaf(*child))
            findFlattened(window, *child, found);
    }
}

} // namespace

QStringList flattenedControls(const QWidget &window)
{
    QStringList found;
    findFlattened(window, window, found);
    return found;
}

QStringList buttonFaults(const QWidget &window, const QStringList &buttons)
{
    QStringList found;
    for (const QString &name : buttons) {
        const auto *button = window.findChild<const QAbstractButton *>(name);
        if (!button || !button->isVisibleTo(&window)) {
            found << name + " is not shown";
            continue;
        }
        // In sight in each container on the way to the window, none of which scrolls.
        QRect place = button->rect();
        for (const QWidget *control = button; control != &window; control = control->parentWidget()) {
            const QWidget *container = control->parentWidget();
            place.translate(control->pos());
            if (!container->rect().contains(place))
                found << name + " at " + text(place) + " is not wholly in sight in " + nameOf(*container) + " of " +
                             text(container->rect());
            if (qobject_cast<const QAbstractScrollArea *>(container))
                found << name + " scrolls with " + nameOf(*container);
        }
        const QPoint centre = button->mapTo(&window, button->rect().center());
        const QWidget *hit = window.childAt(centre);
        if (hit != button && !button->isAncestorOf(hit))
            found << name + " is under " + (hit ? nameOf(*hit) : QStringLiteral("nothing")) + " at its centre " +
                         QString::number(centre.x()) + ',' + QString::number(centre.y());
    }
    return found;
}

} // namespace LayoutCheck
