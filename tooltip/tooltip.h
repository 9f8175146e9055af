#pragma once

#include "platform/ole/olecolor.h"
#include "tooltip/pellitglobal.h"
#include "tooltip/tooltipenums.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QWidget;
class TipHook;
class TipWindow;
struct TipNotification;
struct TipTool;

// What a Tooltip object keeps of each tool it added.
struct ToolData
{
    // The tool's identifier in the tip window: the control's address for a control with
    // a window of its own, else the number of tools added before it.
    quintptr identifier = 0;
    // The control (not owned; the record goes when the control does).
    QObject *control = nullptr;
    ColorRef backColor = 0;
    ColorRef foreColor = 0;
    bool balloon = false;
    // At most TitleLength characters.
    QString title;
    TooltipIcon icon = ttiNone;
    TooltipShowMode showMode = ttsmDefault;
    qint32 margin = 0;
    TooltipAlignment alignment = ttaLeft;
    // The wrapping width in pixels; 0 or less: none.
    qint32 width = 0;
};

// Attaches tips to the controls of a host's windows: rectangular or balloon tips with a
// fixed text or one the host supplies on demand (NeedText), a title with a standard
// icon, colours, margins, a wrapping width, an alignment and a show animation.
//
// A tool is a control: a QWidget, whose container is its parent widget, or a windowless
// control, a QObject whose parent is its container widget and whose "geometry" property
// is its place in the container in pixels.
//
// All objects of a thread share one tip window and one hook; the oldest live object
// receives the tip window's notifications and applies its own records to the tools
// shown. Unexpected errors are reported through the error object and reach the caller
// as ComponentError::AlreadyReported.
class PELLIT_EXPORT Tooltip : public QObject
{
    Q_OBJECT

public:
    // Raised straight to the creator when the tip window cannot be made (no widget
    // application on this thread).
    static constexpr long CannotCreate = 7;
    static constexpr int TitleLength = 80;
    // How long a tip takes to unroll, in milliseconds.
    static constexpr int AnimationTime = 200;

    explicit Tooltip(QObject *parent = nullptr);
    ~Tooltip() override;

    // Adds a tool for the control. A missing (invalid) TooltipText makes a tool whose
    // text the host gives through NeedText each time it shows; missing colours are the
    // system's tip colours. True when the tip window accepted the tool.
    bool AddTool(QObject *ToolObj, const QVariant &TooltipText = {}, const QVariant &ForeColor = {},
                 const QVariant &BackColor = {}, bool Baloon = false, const QString &Title = {},
                 TooltipIcon Icon = ttiNone, TooltipShowMode ShowMode = ttsmDefault, qint32 Margin = 0,
                 bool CenteredTooltip = false, bool Transparent = false, TooltipAlignment Alignment = ttaLeft,
                 qint32 Width = 0);
    // Delays in milliseconds, of the shared window: for every tool of every object. With
    // none given, all return to their automatic values.
    void SetDelayTimes(const QVariant &Show = {}, const QVariant &AutoHide = {}, const QVariant &ReShow = {});
    // Changes the given settings of a control's tool; missing ones stay, the text too.
    // The empty text makes it a NeedText tool. A control this object never added, or an
    // argument that does not convert, is an unexpected error.
    void UpdateTool(QObject *ToolObj, const QVariant &TooltipText = {}, const QVariant &ForeColor = {},
                    const QVariant &BackColor = {}, const QVariant &Baloon = {}, const QVariant &Title = {},
                    const QVariant &Icon = {}, const QVariant &ShowMode = {}, const QVariant &Margin = {},
                    const QVariant &CenteredTooltip = {}, const QVariant &Alignment = {},
                    const QVariant &Width = {});
    // Removes the control's tool from the tip window, with this object's records of it.
    void RemoveTool(QObject *ToolObj);
    // Shows the control's tip at once, below the control, until Hide.
    void Show(QObject *ToolObj);
    void Hide(QObject *ToolObj);

    // The number of tools added, and the records kept (records of destroyed or removed
    // controls are dropped).
    qint32 toolIndex() const { return m_ToolIndex; }
    const QList<ToolData> &tools() const { return m_Tools; }

    // The thread's shared tip window; nullptr while no object lives on the thread.
    static TipWindow *sharedWindow();
    // Whether the thread's hook is installed.
    static bool hookInstalled();
    // The number of live objects on the thread.
    static int objectCount();

signals:
    // The tip of Tool (nullptr when this object holds no record of it) needs its text.
    void NeedText(QObject *Tool, QString &TooltipText);
    void Pop();
    void Show();

private:
    friend class TipWindow;

    // The tip window's notifications, which may change the record in place.
    void frHookCallback(TipNotification &notification);
    void pvMakeBaloon(bool Baloon);
    // The control's tool as the tip window holds it; nothing for a control never added.
    std::optional<TipTool> pvGetToolInfo(QObject *ToolObj) const;
    int findRecord(const QObject *control) const;
    const ToolData *findRecord(quintptr identifier) const;
    void applyLook(const ToolData &record, TipNotification &draw);
    void dropRecords(const QObject *control);
    [[noreturn]] void raiseUnexpected(const char *procedure, long number, const QString &description,
                                      const QStringList &parameters) const;

    qint32 m_ToolIndex = 0;
    QList<ToolData> m_Tools;
    // The last answer to NeedText.
    QString m_NeedText;
};
