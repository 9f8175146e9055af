/*
 * Ties tool controls to one tip window per thread and keeps, per object, the look that window must
 * take on for each tool. AddTool splits a tool in two: text, place and flags go to the tip window,
 * while colours, title, icon, margin, alignment, width and show mode stay in a ToolData record.
 * When the tip window reports an event, frHookCallback finds the record by the tool's identifier
 * and applies it or emits a signal. The first Tooltip of a thread creates the window and hook and
 * the last one deletes them, so methods that call window() need a live Tooltip on the calling
 * thread.
 */
#include "tooltip/tooltip.h"

#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"
#include "platform/ole/variantconvert.h"
#include "tooltip/tiphook.h"
#include "tooltip/tipwindow.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <optional>

namespace {

// The constructor's error joins the two as "Pellit.Tooltip"; raiseUnexpected passes them
// separately.
const QString Project = QStringLiteral("Pellit");
const QString Module = QStringLiteral("Tooltip");

constexpr long SubscriptOutOfRange = 9;

// Set once the thread's shared state is gone: an object with static storage may be
// destroyed after it, at the process's end.
thread_local bool threadStateGone = false;

// What the objects of one thread share.
struct ThreadState
{
    // The flag is a separate thread_local because the destroyed state could not be asked. A plain
    // bool has no destructor, so ~Tooltip can still read it afterwards.
    ~ThreadState() { threadStateGone = true; }

    // Window and hook are created together and reset together; both are null exactly when no
    // object is registered.
    TipWindow *m_PellitWnd = nullptr;
    TipHook *m_hHook = nullptr;
    // The live objects, oldest first: their number is the thread's object count.
    QList<Tooltip *> m_Objects;
};

// The state is built on a thread's first call here, so each thread gets its own window, hook and
// object list.
ThreadState &threadState()
{
    thread_local ThreadState state;
    return state;
}

// Dereferences without a check, so it may be called only while a Tooltip is registered on this
// thread.
TipWindow &window()
{
    return *threadState().m_PellitWnd;
}

// The window a control lies in.
QWidget *containerOf(const QObject *control)
{
    // Null for a top-level widget, and below for a control whose parent is not a widget.
    // UpdateTool gives up on a null container.
    if (const auto *widget = qobject_cast<const QWidget *>(control))
        return widget->parentWidget();
    return qobject_cast<QWidget *>(control->parent());
}

// A windowless control's place in its container, in pixels.
QRect boundsOf(const QObject *control)
{
    // A control without the property yields an empty rectangle, as an invalid QVariant converts to
    // a null QRect.
    return control->property("geometry").toRect();
}

// The control's own window, when it has one inside a container.
QWidget *windowOf(QObject *control, const QWidget *container)
{
    // Null also for a widget without a parent; callers then identify the tool by number and take
    // its place from boundsOf.
    auto *widget = qobject_cast<QWidget *>(control);
    return container ? widget : nullptr;
}

ColorRef TranslateColor(OleColor color)
{
    return OleColors::toColorRef(color);
}

// The look of a tool that the receiving object holds no record of: the system's tip.
const ToolData &plainTool()
{
    // Built once, on first use, and only read afterwards. It is needed because the notified object
    // may not be the one that added the tool.
    static const ToolData plain = [] {
        ToolData data;
        data.backColor = TranslateColor(OleColors::system(OleColors::InfoBackground));
        data.foreColor = TranslateColor(OleColors::system(OleColors::InfoText));
        return data;
    }();
    return plain;
}

int alignmentFlags(qint32 alignment)
{
    // The later test wins: 0 gives left, 1 centred, 2 right, and 3, with both bits set, gives
    // right.
    int flags = Qt::AlignLeft;
    if (alignment & ttaCentered)
        flags = Qt::AlignHCenter;
    if (alignment & ttaRight)
        flags = Qt::AlignRight;
    return flags;
}

QString argument(const char *name, const QVariant &value)
{
    // Both places are filled in a single pass, so a "%1" inside the value is left as it stands.
    return QStringLiteral("%1 = %2").arg(QLatin1String(name), value.toString());
}

} // namespace

Tooltip::Tooltip(QObject *parent)
    : QObject(parent)
{
    // Only the object that finds no window checks for the application and its thread; later ones
    // just join the list. The throw comes before any shared state changes, and a failed
    // constructor runs no destructor, so the list never holds a half-made object.
    ThreadState &state = threadState();
    if (!state.m_PellitWnd) {
        auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (!application || QThread::currentThread() != application->thread())
            throw ComponentError(CannotCreate, QStringLiteral("Out of memory"), Project + u'.' + Module);
        state.m_PellitWnd = new TipWindow;
        state.m_PellitWnd->setOwner(this);
        state.m_PellitWnd->setMaxTipWidth(0x7FFF);
        // The hook is built on a reference to the window, so the window has to exist first.
        state.m_hHook = new TipHook(*state.m_PellitWnd);
    }
    state.m_Objects.append(this);
}

Tooltip::~Tooltip()
{
    // The shared state must not be touched once it is destroyed, not even to leave the list.
    if (threadStateGone)
        return;
    ThreadState &state = threadState();
    state.m_Objects.removeOne(this);
    if (state.m_Objects.isEmpty()) {
        // An object that outlives the application leaves the window to the process's end.
        if (QCoreApplication::instance()) {
            // The hook goes first because it was given a reference to the window.
            delete state.m_hHook;
            delete state.m_PellitWnd;
        }
        // Cleared in either case, so the next Tooltip on this thread builds a new pair.
        state.m_hHook = nullptr;
        state.m_PellitWnd = nullptr;
    } else if (state.m_PellitWnd->owner() == this) {
        // The list is in order of creation, so the first entry is the oldest survivor. With A, B
        // and C alive, destroying A hands the window to B, while destroying C changes no owner.
        state.m_PellitWnd->setOwner(state.m_Objects.first());
    }
}

TipWindow *Tooltip::sharedWindow()
{
    return threadState().m_PellitWnd;
}

bool Tooltip::hookInstalled()
{
    return threadState().m_hHook != nullptr;
}

int Tooltip::objectCount()
{
    return int(threadState().m_Objects.size());
}

// Tools

bool Tooltip::AddTool(QObject *ToolObj, const QVariant &TooltipText, const QVariant &ForeColor,
                      const QVariant &BackColor, bool Baloon, const QString &Title, TooltipIcon Icon,
                      TooltipShowMode ShowMode, qint32 Margin, bool CenteredTooltip, bool Transparent,
                      TooltipAlignment Alignment, qint32 Width)
{
    if (!ToolObj)
        return false;
    TipTool tool;
    tool.hwnd = containerOf(ToolObj);
    tool.uFlags = TipTool::Subclass | (CenteredTooltip ? quint32(TipTool::CenterTip) : 0u)
                  | (Transparent ? quint32(TipTool::Transparent) : 0u);
    QWidget *ownWindow = windowOf(ToolObj, tool.hwnd);
    if (ownWindow) {
        tool.uId = quintptr(ownWindow);
        tool.uFlags |= TipTool::IdIsHwnd;
    } else {
        // The count before this tool serves as identifier: with a widget added first and two
        // windowless controls after it, those get 1 and 2.
        tool.uId = quintptr(m_ToolIndex);
        tool.rect = boundsOf(ToolObj);
    }
    // Counts tools of both kinds and never goes down, so removing a tool does not free its number
    // for another tool of this object.
    ++m_ToolIndex;

    ToolData record;
    record.identifier = tool.uId;
    record.control = ToolObj;
    // A missing colour means the system's; one that does not convert becomes 0 rather than raising
    // an error, unlike in UpdateTool.
    const auto colour = [](const QVariant &value, OleColors::SystemColorIndex missing) -> ColorRef {
        if (!value.isValid())
            return TranslateColor(OleColors::system(missing));
        return TranslateColor(VariantConvert::toBits(value).value_or(0));
    };
    record.backColor = colour(BackColor, OleColors::InfoBackground);
    record.foreColor = colour(ForeColor, OleColors::InfoText);
    record.balloon = Baloon;
    record.title = Title.left(TitleLength);
    record.icon = Icon;
    record.showMode = ShowMode;
    record.margin = Margin;
    record.alignment = Alignment;
    record.width = Width;
    m_Tools.append(record);

    // An empty text given here stays a fixed text; only a missing one makes the host supply it.
    tool.textCallback = !TooltipText.isValid();
    if (!tool.textCallback)
        tool.text = VariantConvert::toText(TooltipText).value_or(QString());

    // Turns null when the container is destroyed, so the handler below does not ask the window
    // about a container that is gone.
    const QPointer<QWidget> container = tool.hwnd;
    const quintptr identifier = tool.uId;
    // The signal comes from the QObject destructor, when the control can no longer be cast or
    // asked for its parent. Container, identifier and kind are therefore captured now, and ToolObj
    // serves only as an address to compare. With this object as context, the connection ends when
    // the Tooltip does.
    connect(ToolObj, &QObject::destroyed, this, [this, ToolObj, container, identifier, ownWindow] {
        dropRecords(ToolObj);
        // The tip window itself forgets the tools of windows that go.
        if (!ownWindow && container) {
            TipTool gone;
            gone.hwnd = container;
            gone.uId = identifier;
            window().delTool(gone);
        }
    });
    return window().addTool(tool);
}

// Works in three stages: find the record, convert all arguments, then change the record and the
// window's copy of the tool. A null control, or one without a container, is ignored silently.
void Tooltip::UpdateTool(QObject *ToolObj, const QVariant &TooltipText, const QVariant &ForeColor,
                         const QVariant &BackColor, const QVariant &Baloon, const QVariant &Title,
                         const QVariant &Icon, const QVariant &ShowMode, const QVariant &Margin,
                         const QVariant &CenteredTooltip, const QVariant &Alignment, const QVariant &Width)
{
    const char *procedure = "UpdateTool";
    TipTool tool;
    tool.hwnd = ToolObj ? containerOf(ToolObj) : nullptr;
    if (!tool.hwnd)
        return;
    const int index = findRecord(ToolObj);
    if (index < 0)
        raiseUnexpected(procedure, SubscriptOutOfRange, QStringLiteral("Subscript out of range"),
                        {QStringLiteral("ToolObj = %1").arg(ToolObj->objectName())});

    // Every given argument is converted before anything changes.
    const auto convert = [this, procedure](const char *name, const QVariant &value, auto converter) {
        using Result = typename decltype(converter(value))::value_type;
        // The empty result means "not given", and the matching setting below is left alone.
        if (!value.isValid())
            return std::optional<Result>();
        const auto converted = converter(value);
        if (!converted) {
            const ComponentError error = VariantConvert::conversionError(false);
            // Does not return, so an empty result past this point can only stand for a missing
            // argument.
            raiseUnexpected(procedure, error.number(), error.description(), {argument(name, value)});
        }
        return converted;
    };
    const auto toLong = [](const QVariant &value) {
        bool overflow = false;
        return VariantConvert::toLong(value, &overflow);
    };
    // The order of these lines decides which error is reported: if Icon and Width are both bad,
    // Icon is named.
    const auto text = convert("TooltipText", TooltipText, VariantConvert::toText);
    const auto centered = convert("CenteredTooltip", CenteredTooltip, VariantConvert::toBool);
    const auto foreColor = convert("ForeColor", ForeColor, VariantConvert::toBits);
    const auto backColor = convert("BackColor", BackColor, VariantConvert::toBits);
    const auto balloon = convert("Baloon", Baloon, VariantConvert::toBool);
    const auto title = convert("Title", Title, VariantConvert::toText);
    const auto icon = convert("Icon", Icon, toLong);
    const auto showMode = convert("ShowMode", ShowMode, toLong);
    const auto margin = convert("Margin", Margin, toLong);
    const auto alignment = convert("Alignment", Alignment, toLong);
    const auto width = convert("Width", Width, toLong);

    // The index is still right because nothing since findRecord has added or dropped records.
    ToolData &record = m_Tools[index];
    if (QWidget *ownWindow = windowOf(ToolObj, tool.hwnd)) {
        tool.uId = quintptr(ownWindow);
        tool.uFlags |= TipTool::IdIsHwnd;
        window().toolInfo(tool);
    } else {
        tool.uId = record.identifier;
        window().toolInfo(tool);
        // Set after toolInfo so that the control's present place replaces the one the window
        // holds.
        tool.rect = boundsOf(ToolObj);
    }
    if (text) {
        tool.textCallback = text->isEmpty();
        tool.text = *text;
    }
    // Three cases: missing keeps the flag, true sets it, false clears it.
    if (centered)
        tool.uFlags = *centered ? tool.uFlags | TipTool::CenterTip : tool.uFlags & ~quint32(TipTool::CenterTip);
    if (foreColor)
        record.foreColor = TranslateColor(*foreColor);
    if (backColor)
        record.backColor = TranslateColor(*backColor);
    if (balloon)
        record.balloon = *balloon;
    if (title)
        record.title = title->left(TitleLength);
    if (icon)
        record.icon = TooltipIcon(*icon);
    // Combined directions survive the cast: left to right with top to bottom is 1 + 4 = 5, which
    // has no enumerator but fits the enum's qint32.
    if (showMode)
        record.showMode = TooltipShowMode(*showMode);
    if (margin)
        record.margin = *margin;
    if (alignment)
        record.alignment = TooltipAlignment(*alignment);
    if (width)
        record.width = *width;

    // Carries only text, place and flags. The record's changes reach the window when applyLook
    // next runs for a CustomDraw notification.
    window().setToolInfo(tool);
    window().updateTip();
}

void Tooltip::RemoveTool(QObject *ToolObj)
{
    // Looked up before the records are dropped, since pvGetToolInfo finds the tool through its
    // record. A null or unknown control ends here without an error.
    const std::optional<TipTool> tool = pvGetToolInfo(ToolObj);
    if (!tool)
        return;
    window().delTool(*tool);
    // A tool added again must show the settings it is added with.
    dropRecords(ToolObj);
}

void Tooltip::Show(QObject *ToolObj)
{
    if (const std::optional<TipTool> tool = pvGetToolInfo(ToolObj))
        window().trackActivate(true, *tool);
}

void Tooltip::Hide(QObject *ToolObj)
{
    if (const std::optional<TipTool> tool = pvGetToolInfo(ToolObj))
        window().trackActivate(false, *tool);
}

void Tooltip::SetDelayTimes(const QVariant &Show, const QVariant &AutoHide, const QVariant &ReShow)
{
    if (!Show.isValid() && !AutoHide.isValid() && !ReShow.isValid()) {
        window().setDelayTime(TipWindow::Automatic, 0);
        return;
    }
    // Each delay is converted and set in turn, so if AutoHide fails to convert, Show is already in
    // force and ReShow is not reached.
    const auto set = [this](TipWindow::DelayKind kind, const char *name, const QVariant &value) {
        if (!value.isValid())
            return;
        bool overflow = false;
        const auto milliseconds = VariantConvert::toLong(value, &overflow);
        if (!milliseconds) {
            const ComponentError error = VariantConvert::conversionError(overflow);
            raiseUnexpected("SetDelayTimes", error.number(), error.description(), {argument(name, value)});
        }
        window().setDelayTime(kind, *milliseconds);
    };
    set(TipWindow::Initial, "Show", Show);
    set(TipWindow::AutoPop, "AutoHide", AutoHide);
    set(TipWindow::ReShow, "ReShow", ReShow);
}

std::optional<TipTool> Tooltip::pvGetToolInfo(QObject *ToolObj) const
{
    // A control never added has no tool: any tool sharing its container and the
    // identifier 0 is another control's.
    const int index = ToolObj ? findRecord(ToolObj) : -1;
    if (index < 0)
        return std::nullopt;
    TipTool tool;
    tool.hwnd = containerOf(ToolObj);
    if (QWidget *ownWindow = windowOf(ToolObj, tool.hwnd)) {
        tool.uId = quintptr(ownWindow);
        tool.uFlags |= TipTool::IdIsHwnd;
        window().toolInfo(tool);
    } else {
        // The number given by AddTool is kept only in the record, so a windowless tool cannot be
        // found without it.
        tool.uId = m_Tools[index].identifier;
        window().toolInfo(tool);
        tool.rect = boundsOf(ToolObj);
    }
    return tool;
}

int Tooltip::findRecord(const QObject *control) const
{
    // The first match wins, so a control added twice is answered from its older record.
    for (int i = 0; i < m_Tools.size(); ++i) {
        if (m_Tools[i].control == control)
            return i;
    }
    return -1;
}

const ToolData *Tooltip::findRecord(quintptr identifier) const
{
    // Searches this object's records only. The pointer leads into m_Tools and holds only until
    // that list changes.
    for (const ToolData &record : m_Tools) {
        if (record.identifier == identifier)
            return &record;
    }
    return nullptr;
}

void Tooltip::dropRecords(const QObject *control)
{
    // Removes every record of the control, and compares addresses only, so it also works for a
    // control being destroyed.
    m_Tools.removeIf([control](const ToolData &record) { return record.control == control; });
}

// Notifications

void Tooltip::frHookCallback(TipNotification &notification)
{
    // Null when another object added the tool; each case below has to allow for that.
    const ToolData *record = findRecord(notification.idFrom);
    switch (notification.code) {
    case TipNotification::NeedText:
        // Without this, a request that no slot answers would show the previous tool's text.
        m_NeedText.clear();
        emit NeedText(record ? record->control : nullptr, m_NeedText);
        notification.text = m_NeedText;
        break;
    case TipNotification::Show:
        if (record && record->showMode != ttsmDefault && !record->balloon)
            window().animateShow(AnimationTime, record->showMode);
        // Emitted last because a slot may add or remove tools, after which the record pointer
        // could be invalid.
        emit Show();
        break;
    case TipNotification::Pop:
        emit Pop();
        break;
    case TipNotification::CustomDraw:
        applyLook(record ? *record : plainTool(), notification);
        break;
    }
}

// All tools share one window, so every property is set each time, defaults included; otherwise the
// look of the tip shown before would carry over.
void Tooltip::applyLook(const ToolData &record, TipNotification &draw)
{
    TipWindow &tips = window();
    tips.setTipBkColor(record.backColor);
    tips.setTipTextColor(record.foreColor);
    pvMakeBaloon(record.balloon);
    // A title of blanks counts as none and takes its icon with it, even if the record names one.
    const QString title = record.title.trimmed();
    tips.setTitle(title.isEmpty() ? ttiNone : record.icon, title);
    // The width matters only while the tip is being measured: with 200, the text is wrapped in a
    // rectangle 200 pixels wide. The single-line flag must go, as Qt would otherwise keep the text
    // on one line.
    if (record.width > 0 && draw.measuring) {
        draw.rc.setWidth(record.width);
        draw.drawFlags |= Qt::TextDontClip | Qt::TextWordWrap;
        draw.drawFlags &= ~Qt::TextSingleLine;
    }
    tips.setMargin(QMargins(record.margin, record.margin, record.margin, record.margin));
    draw.drawFlags |= alignmentFlags(record.alignment);
}

void Tooltip::pvMakeBaloon(bool Baloon)
{
    window().setBalloon(Baloon);
}

void Tooltip::raiseUnexpected(const char *procedure, long number, const QString &description,
                              const QStringList &parameters) const
{
    // Adds the tool count to the report as the object's state, beside the arguments the caller
    // passes.
    ErrorObject::raiseUnexpected({Project, QLatin1String(pellitVersion()), Module}, procedure, number, description,
                                 {QStringLiteral("m_ToolIndex = %1").arg(m_ToolIndex)}, parameters);
}
