#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/control/ctxbrenlow_p.h"

#include "platform/ole/controlinput.h"

#include <QDrag>
#include <QDropEvent>

#include <array>
#include <functional>
#include <utility>

using namespace BrenlowControl;

namespace {

// Drop effects: none 0, copy 1, move 2; the same bits as Qt's copy and move actions.
constexpr qint32 EffectCopy = 1;
constexpr qint32 EffectMove = 2;
constexpr qint32 EffectBits = EffectCopy | EffectMove;

Qt::DropActions actionsOf(qint32 Effect)
{
    return Qt::DropActions(Effect & EffectBits);
}

qint32 effectOf(Qt::DropActions actions)
{
    return qint32(actions.toInt()) & EffectBits;
}

// The one action a drop takes among the effects the host allows: the user's own choice
// when allowed, else copy, else move.
Qt::DropAction chosenAction(qint32 Effect, Qt::DropAction proposed)
{
    if (actionsOf(Effect) & proposed)
        return proposed;
    return Effect & EffectCopy ? Qt::CopyAction : Qt::MoveAction;
}

// The clipboard format numbers hosts name data by, for the types that have one.
constexpr std::array<std::pair<const char *, qint16>, 4> DataFormats{{
    {"text/plain", 1},
    {"application/x-qt-image", 2},
    {"text/uri-list", 15},
    {"text/rtf", -16639},
}};

qint16 dataFormatOf(const QString &mimeType)
{
    for (const auto &[type, number] : DataFormats)
        if (mimeType == QLatin1String(type))
            return number;
    return 0;
}

// The drag's data: a format the source declared without data is asked for when a target
// first reads it.
class LateMimeData : public QMimeData
{
public:
    explicit LateMimeData(std::function<void(QMimeData *, const QString &)> provide) : m_provide(std::move(provide)) {}

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        // The host's handler may read the data itself: it is asked once at a time.
        if (!m_bAsking && hasFormat(mimeType)
            && QMimeData::retrieveData(mimeType, QMetaType::fromType<QByteArray>()).toByteArray().isEmpty()) {
            m_bAsking = true;
            m_provide(const_cast<LateMimeData *>(this), mimeType);
            m_bAsking = false;
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::function<void(QMimeData *, const QString &)> m_provide;
    mutable bool m_bAsking = false;
};

} // namespace

void ctxBrenlow::OleDrag()
{
    BrenlowError::guarded(Module, "OleDrag", [&] {
        auto *oOwnData = new LateMimeData([this](QMimeData *oData, const QString &mimeType) {
            QMimeData *Data = oData;
            qint16 DataFormat = dataFormatOf(mimeType);
            entryPoint("UserControl_OLESetData", [&] { emit OLESetData(Data, DataFormat); });
        });
        QMimeData *Data = oOwnData;
        // A host that says nothing allows both.
        qint32 AllowedEffects = EffectBits;
        emit OLEStartDrag(Data, AllowedEffects);
        // The host may hand its own data object instead of filling the control's.
        if (Data != oOwnData)
            delete oOwnData;
        if (!Data)
            return;

        QDrag oDrag(this);
        oDrag.setMimeData(Data);
        connect(&oDrag, &QDrag::actionChanged, this, [this](Qt::DropAction action) {
            entryPoint("UserControl_OLEGiveFeedback", [&] {
                qint32 Effect = effectOf(action);
                bool DefaultCursors = true;
                emit OLEGiveFeedback(Effect, DefaultCursors);
            });
        });
        const Qt::DropAction result = oDrag.exec(actionsOf(AllowedEffects));
        qint32 Effect = effectOf(result);
        emit OLECompleteDrag(Effect);
    });
}

void ctxBrenlow::UserControl_OLEDragOver(QMimeData *Data, qint32 &Effect, qint16 Button, qint16 Shift, float X,
                                         float Y, qint16 State)
{
    emit OLEDragOver(Data, Effect, Button, Shift, X, Y, State);
    if (m_eOleDragMode != ucsOleDragAutomatic)
        return;
    cButtonPtr oBtn;
    HitTest(wholeTwips(X), wholeTwips(Y), oBtn);
    // A group dragged over opens at once; the offset is kept, the refresh bounds it.
    if (oBtn && oBtn->Class() == ucsBtnClassGroup)
        oBtn->setSelected(true);
}

void ctxBrenlow::pvDragEvent(QDropEvent *event, qint16 State)
{
    m_oDragData = const_cast<QMimeData *>(event->mimeData());
    m_ptDrag = event->position();
    m_eDragButtons = event->buttons();
    m_eDragModifiers = event->modifiers();
    // The host is offered what the source allows and leaves what it accepts.
    qint32 Effect = effectOf(event->possibleActions());
    entryPoint("UserControl_OLEDragOver", [&] {
        UserControl_OLEDragOver(m_oDragData, Effect, ControlInput::buttons(m_eDragButtons),
                                ControlInput::shiftState(m_eDragModifiers), twips(m_ptDrag.x()),
                                twips(m_ptDrag.y()), State);
    });
    if (!(Effect & EffectBits)) {
        event->setDropAction(Qt::IgnoreAction);
        // An entering drag is taken whatever the host says, so that its moves follow.
        if (State == 0)
            event->accept();
        else
            event->ignore();
        return;
    }
    event->setDropAction(chosenAction(Effect, event->proposedAction()));
    event->accept();
}

void ctxBrenlow::dragEnterEvent(QDragEnterEvent *event)
{
    pvDragEvent(event, 0);
}

void ctxBrenlow::dragMoveEvent(QDragMoveEvent *event)
{
    pvDragEvent(event, 2);
}

void ctxBrenlow::dragLeaveEvent(QDragLeaveEvent *)
{
    // Leaving tells no place of its own: the drag's last one stands.
    qint32 Effect = 0;
    entryPoint("UserControl_OLEDragOver", [&] {
        UserControl_OLEDragOver(m_oDragData, Effect, ControlInput::buttons(m_eDragButtons),
                                ControlInput::shiftState(m_eDragModifiers), twips(m_ptDrag.x()),
                                twips(m_ptDrag.y()), 1);
    });
    m_oDragData = nullptr;
}

void ctxBrenlow::dropEvent(QDropEvent *event)
{
    QMimeData *Data = const_cast<QMimeData *>(event->mimeData());
    qint32 Effect = effectOf(event->possibleActions());
    qint16 Button = ControlInput::buttons(event->buttons());
    qint16 Shift = ControlInput::shiftState(event->modifiers());
    float X = twips(event->position().x());
    float Y = twips(event->position().y());
    m_oDragData = nullptr;
    entryPoint("UserControl_OLEDragDrop", [&] { emit OLEDragDrop(Data, Effect, Button, Shift, X, Y); });
    if (!(Effect & EffectBits)) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(chosenAction(Effect, event->proposedAction()));
    event->accept();
}
