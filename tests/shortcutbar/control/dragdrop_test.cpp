/*
 * Sends hand-built Qt drag events to a shortcut bar and checks which host events follow, which
 * group opens and what the drag source is told. The fixture builds the bar, connects host handlers
 * that write to the bar's log, then empties that log so a test reads back its own entries.
 * Handlers get their arguments by reference, so an effect they write travels back through the bar
 * into the Qt event. The last test runs the other way: the bar starts the drag and asks the host
 * for its data.
 */
#include "tests/shortcutbar/control/barhost.h"

#include "shortcutbar/control/cbuttons.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// Three groups of two items, the first open; every drag event the host hears is logged.
struct DragFixture
{
    LoggingBar bar;
    cButtonPtr g1, g2, g3;
    // The handlers compare addresses with this object, so "data" in the log shows that the bar
    // passed on the source's own object.
    QMimeData data;
    // The effect the host's handlers leave; -1 leaves the one offered.
    qint32 hostEffect = -1;

    DragFixture()
    {
        bar.resize(160, 300);
        bar.InitProperties();
        // InitProperties has already put one group in the collection, which counts from 1, so two
        // more make three.
        g1 = bar.Groups()->Item(1);
        g2 = bar.Groups()->Add("G2");
        g3 = bar.Groups()->Add("G3");
        for (const cButtonPtr &group : {g1, g2, g3})
            for (int i = 1; i <= 2; ++i)
                group->GroupItems()->Add(group->Caption() + QString::number(i));
        bar.setSelectedGroup(g1);
        // Renders the bar without showing it, so that it has been painted once before a test asks
        // where a button lies.
        bar.grab();
        data.setText("dragged");
        QObject::connect(&bar, &ctxBrenlow::OLEDragOver,
                         [this](QMimeData *&d, qint32 &effect, qint16 &button, qint16 &, float &x, float &y, qint16 &state) {
                             bar.log << QStringLiteral("OLEDragOver %1 %2 %3 %4 %5 %6")
                                            .arg(state)
                                            .arg(effect)
                                            .arg(button)
                                            .arg(x)
                                            .arg(y)
                                            .arg(d == &data ? "data" : "other");
                             if (hostEffect >= 0)
                                 effect = hostEffect;
                         });
        QObject::connect(&bar, &ctxBrenlow::OLEDragDrop,
                         [this](QMimeData *&d, qint32 &effect, qint16 &, qint16 &, float &, float &) {
                             bar.log << QStringLiteral("OLEDragDrop %1 %2").arg(effect).arg(d->text());
                             if (hostEffect >= 0)
                                 effect = hostEffect;
                         });
        // Discards what the set-up itself logged; the tests compare the complete log, so leftovers
        // would break them.
        bar.take();
    }
    // Builds the event on the stack and delivers it synchronously. The event is gone on return, so
    // its drop action is kept in lastAction and its accepted state is the result.
    template<typename Event>
    bool send(const QPoint &at, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
    {
        Event event(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &event);
        lastAction = event.dropAction();
        return event.isAccepted();
    }
    bool leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(&bar, &event);
        return event.isAccepted();
    }
    Qt::DropAction lastAction = Qt::IgnoreAction;
};

// Runs the same drag in both modes: enter over an item, move over G2, move over the open group,
// leave. Manual mode must log the same drag events but keep g1 open.
TEST(DragAndDrop, AnAutomaticDragOpensTheGroupItPassesOver)
{
    for (const UcsOleDragModeEnum mode : {ucsOleDragManual, ucsOleDragAutomatic}) {
        SCOPED_TRACE(mode);
        DragFixture f;
        f.bar.setOleDragMode(mode);
        // Taken while g1 is open and kept for the expected log, because opening G2 may move the
        // buttons.
        const QPoint overG2 = f.bar.centreOf(f.g2);
        const QPoint overItem = f.bar.centreOf(f.g1->GroupItems()->Item(1));
        f.send<QDragEnterEvent>(overItem);
        EXPECT_EQ(f.bar.SelectedGroup(), f.g1);
        f.send<QDragMoveEvent>(overG2);
        EXPECT_EQ(f.bar.SelectedGroup(), mode == ucsOleDragAutomatic ? f.g2 : f.g1);
        // Over the group now open, and on leaving over it: nothing more.
        f.send<QDragMoveEvent>(f.bar.centreOf(f.bar.SelectedGroup()));
        f.leave();
        // The host hears positions as pixels times 15, so pixel 80 is logged as 1200.
        const QString g2x = QString::number(overG2.x() * 15);
        const QString g2y = QString::number(overG2.y() * 15);
        // The logged numbers are state, effect, button, x and y. Entering gives state 0, moving 2
        // and leaving 1. Effect 3 is copy (1) plus move (2), as send() offers by default.
        QStringList expected{QStringLiteral("OLEDragOver 0 3 1 %1 %2 data").arg(overItem.x() * 15).arg(overItem.y() * 15),
                             QStringLiteral("OLEDragOver 2 3 1 %1 %2 data").arg(g2x, g2y)};
        // The host hears OLEDragOver before the group opens, so this entry must follow the one for
        // G2.
        if (mode == ucsOleDragAutomatic)
            expected << "SelGroupChange";
        // Asked for again after the switch. A QDragLeaveEvent carries no position, so the leave is
        // expected at the point of the last move, with effect 0.
        const QPoint open = f.bar.centreOf(f.bar.SelectedGroup());
        expected << QStringLiteral("OLEDragOver 2 3 1 %1 %2 data").arg(open.x() * 15).arg(open.y() * 15)
                 << QStringLiteral("OLEDragOver 1 0 1 %1 %2 data").arg(open.x() * 15).arg(open.y() * 15);
        EXPECT_EQ(f.bar.take(), expected);
        // No group-switch animation was shown.
        EXPECT_EQ(f.bar.SelectedItem(), nullptr);
    }
}

// For one offered set and one host answer, checks that the move and the drop are accepted alike
// and that the drop carries the matching action. Example: 3 is offered, the host writes 2, and the
// drop reports MoveAction.
TEST(DragAndDrop, TheHostsEffectDecidesWhatIsAccepted)
{
    struct Case
    {
        qint32 hostEffect;
        Qt::DropActions offered;
        bool accepted;
        Qt::DropAction action;
    };
    const Case cases[] = {
        {0, Qt::CopyAction | Qt::MoveAction, false, Qt::IgnoreAction},
        {1, Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
        {2, Qt::CopyAction | Qt::MoveAction, true, Qt::MoveAction},
        {3, Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction}, // the user's own choice: no key, a copy
        {-1, Qt::CopyAction, true, Qt::CopyAction},                 // what the source offers
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hostEffect);
        DragFixture f;
        f.hostEffect = c.hostEffect;
        const QPoint at = f.bar.centreOf(f.g3);
        // An entering drag is always taken, so that its moves keep coming.
        EXPECT_TRUE(f.send<QDragEnterEvent>(at, c.offered));
        QDragMoveEvent move(at, c.offered, &f.data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.bar, &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        QDropEvent drop(at, c.offered, &f.data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&f.bar, &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        // A refused drop must report IgnoreAction, which tells the source that nothing was taken.
        EXPECT_EQ(drop.dropAction(), c.accepted ? c.action : Qt::IgnoreAction);
        const QStringList log = f.bar.take();
        ASSERT_FALSE(log.isEmpty());
        // The handler logs the effect before overwriting it, so this is what the source offered: 3
        // for copy and move, 1 for copy alone, whatever the host answered to the moves.
        EXPECT_EQ(log.last(), QStringLiteral("OLEDragDrop %1 dragged").arg(int(c.offered.toInt())));
        // A drop selects nothing, in either mode.
        EXPECT_EQ(f.bar.SelectedGroup(), f.g1);
    }
}

TEST(DragAndDrop, DropModeNoneTakesNoDrags)
{
    DragFixture f;
    EXPECT_TRUE(f.bar.acceptDrops());
    f.bar.setOleDropMode(ucsOleDropNone);
    EXPECT_FALSE(f.bar.acceptDrops());
}

// Lets the bar start a drag itself. The host fills the data in OLEStartDrag, supplies the late
// format in OLESetData, and reads both in OLECompleteDrag as a target would.
TEST(DragAndDrop, OleDragAsksTheHostForItsDataAndTellsTheEnd)
{
    DragFixture f;
    QMimeData *offered = nullptr;
    QObject::connect(&f.bar, &ctxBrenlow::OLEStartDrag, [&](QMimeData *&data, qint32 &allowed) {
        f.bar.log << QStringLiteral("OLEStartDrag %1").arg(allowed);
        // Text now, and a format whose data the host gives only when a target asks.
        data->setText("now");
        data->setData("text/uri-list", QByteArray());
        // Narrows the allowed effects from the 3 logged above to copy.
        allowed = 1;
        offered = data;
    });
    QObject::connect(&f.bar, &ctxBrenlow::OLESetData, [&](QMimeData *&data, qint16 &format) {
        f.bar.log << QStringLiteral("OLESetData %1").arg(format);
        data->setData("text/uri-list", "file:///late\r\n");
    });
    QObject::connect(&f.bar, &ctxBrenlow::OLECompleteDrag, [&](qint32 &effect) {
        f.bar.log << QStringLiteral("OLECompleteDrag %1").arg(effect);
        // A target reads the data while the drag still holds it.
        f.bar.log << offered->text() << QString::fromLatin1(offered->data("text/uri-list")).trimmed();
    });
    f.bar.OleDrag();
    // Nothing takes the drop here, so the drag ends with effect 0.
    EXPECT_EQ(f.bar.take(),
              (QStringList{"OLEStartDrag 3", "OLECompleteDrag 0", "now", "OLESetData 15", "file:///late"}));
}

} // namespace
