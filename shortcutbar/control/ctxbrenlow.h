#pragma once

#include "shortcutbar/control/bartooltip.h"
#include "shortcutbar/control/cbuttons.h"
#include "shortcutbar/format/cformatdef.h"
#include "shortcutbar/format/cmemdc.h"

#include "platform/ole/gdi.h"
#include "platform/ole/olecolor.h"
#include "platform/ole/olefont.h"

#include <QImage>
#include <QMimeData>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class PropertyBag;

enum UcsOleDragModeEnum : qint32 { ucsOleDragManual = 0, ucsOleDragAutomatic = 1 };
enum UcsOleDropModeEnum : qint32 { ucsOleDropNone = 0, ucsOleDropManual = 1 };
enum UcsHitTestEnum : qint32 {
    ucsHitGroupButton = 0,
    ucsHitItemButton = 1,
    ucsHitScrollupArrow = 2,
    ucsHitScrolldownArrow = 3,
};

// The shortcut bar control: a column of group buttons; the open group shows its items.
// The control owns the root of the button tree and through it every group and item;
// the selected group and item are further references into that tree. It draws every
// part of itself in one of 18 state formats, which are live objects the host may change
// through the format properties; any change of a format, of the control font or of a
// property that affects the drawing re-measures the control, repaints it once at the
// next paint and tells the host through PropertyChanged.
//
// Object-valued properties (Font, the formats, Groups) copy the given object's values
// into the control's own object, which keeps its identity; the caller's object is never
// kept. Unexpected errors of the properties are reported once and reach the caller as
// ComponentError::AlreadyReported.
class BRENLOW_EXPORT ctxBrenlow : public QWidget
{
    Q_OBJECT

public:
    explicit ctxBrenlow(QWidget *parent = nullptr);
    ~ctxBrenlow() override;

    // The control font object itself; Set copies the given font's attributes into it.
    OleFontPtr Font() const { return m_oFont; }
    void setFont(const OleFontPtr &oValue);

    // The live state formats. Get returns the control's own object; Set copies the given
    // format's values into it (none: the state's default, which is that same object).
    // FormatControl Get first makes the control font the format's parent font.
    cFormatDefPtr FormatControl();
    void setFormatControl(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatGroup() const { return m_oFmtGrpNrm; }
    void setFormatGroup(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatGroupHover() const { return m_oFmtGrpHvr; }
    void setFormatGroupHover(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatGroupPressed() const { return m_oFmtGrpPrs; }
    void setFormatGroupPressed(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatGroupSelected() const { return m_oFmtGrpSel; }
    void setFormatGroupSelected(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatItem() const { return m_oFmtItmNrm; }
    void setFormatItem(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatItemLargeIcons() const { return m_oFmtItmLrg; }
    void setFormatItemLargeIcons(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatItemHover() const { return m_oFmtItmHvr; }
    void setFormatItemHover(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatItemPressed() const { return m_oFmtItmPrs; }
    void setFormatItemPressed(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatItemSelected() const { return m_oFmtItmSel; }
    void setFormatItemSelected(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatSmallIcon() const { return m_oFmtSIcNrm; }
    void setFormatSmallIcon(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatSmallIconHover() const { return m_oFmtSIcHvr; }
    void setFormatSmallIconHover(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatSmallIconPressed() const { return m_oFmtSIcPrs; }
    void setFormatSmallIconPressed(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatSmallIconSelected() const { return m_oFmtSIcSel; }
    void setFormatSmallIconSelected(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatLargeIcon() const { return m_oFmtLIcNrm; }
    void setFormatLargeIcon(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatLargeIconHover() const { return m_oFmtLIcHvr; }
    void setFormatLargeIconHover(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatLargeIconPressed() const { return m_oFmtLIcPrs; }
    void setFormatLargeIconPressed(const cFormatDefPtr &oValue);
    cFormatDefPtr FormatLargeIconSelected() const { return m_oFmtLIcSel; }
    void setFormatLargeIconSelected(const cFormatDefPtr &oValue);

    // The 18 state formats by position, in the order of their properties: FormatControl
    // first, FormatLargeIconSelected last. FormatAt is the format property's Get.
    static constexpr int FormatCount = 18;
    static QString FormatPropertyName(int index);
    cFormatDefPtr FormatAt(int index);

    // The colour drawn transparent in icon pictures; any value is kept.
    OleColor MaskColor() const { return m_clrMask; }
    void setMaskColor(OleColor clrValue);
    // Frames of the group-switch animation, 1 to 100; any other value is taken as 5.
    qint32 AnimationSteps() const { return m_lAnimationSteps; }
    void setAnimationSteps(qint32 lValue);
    // Whether dragged data opens the group under it; any value is kept.
    UcsOleDragModeEnum OleDragMode() const { return m_eOleDragMode; }
    void setOleDragMode(UcsOleDragModeEnum eValue);
    // Whether the control takes drops: 1 accepts them, any other 16-bit value refuses
    // them; a value outside 16 bits is an overflow (6). The value given is read back.
    qint16 OleDropMode() const { return m_iOleDropMode; }
    void setOleDropMode(qint32 lValue);
    // Items scrolled by one click on a scroll arrow, 1 to 100; any other value is taken as 2.
    qint32 ScrollItemsCount() const { return m_lScrollItemsCount; }
    void setScrollItemsCount(qint32 lValue);

    // The control's groups: the root button's items, the same collection at every call.
    // Set rebuilds that collection from the given one's contents.
    cButtonsPtr Groups();
    void setGroups(const cButtonsPtr &oValue);

    // The open group and the selected item (either may be none). Storing a different
    // button (none included) refreshes and raises the change event; storing the button
    // already held does nothing. Neither tests the button's class or tree.
    const cButtonPtr &SelectedGroup() const { return m_oSelectedGroup; }
    void setSelectedGroup(const cButtonPtr &oValue);
    const cButtonPtr &SelectedItem() const { return m_oSelectedItem; }
    void setSelectedItem(const cButtonPtr &oValue);

    // Marks the whole control for repainting; requests before the next paint make one paint.
    virtual void RefreshControl();
    // Opens the button's group and scrolls the button into view.
    void EnsureVisible(const cButtonPtr &oBtn, bool bAnimate);
    // What lies under the point (in twips from the top left of the client area): a group
    // button, an item button or a scroll arrow. oBtn receives the button hit (none for
    // an arrow); when nothing is hit the result is ucsHitGroupButton and oBtn keeps its value.
    UcsHitTestEnum HitTest(qint32 x, qint32 y, cButtonPtr &oBtn);

    // Persistence through the host's property bag. A new control takes its starting
    // values from InitProperties, a stored one from ReadProperties; WriteProperties saves
    // it. Read and write stop at their first failure, which reaches the host as
    // ComponentError::AlreadyReported.
    void InitProperties();
    void ReadProperties(const PropertyBag &PropBag);
    void WriteProperties(PropertyBag &PropBag) const;

    // Starts a drag with the control as its source. The host supplies the data and the
    // effects it allows in OLEStartDrag; the drag's end is told through OLECompleteDrag.
    void OleDrag();

signals:
    // The control's events. Parameters other than the button of the first two are
    // passed by reference: what a handler (connected directly) leaves in them is what
    // the control goes on with.
    void ButtonClick(const cButtonPtr &oBtn);
    void ButtonDblClick(const cButtonPtr &oBtn);
    void Click();
    void DblClick();
    void MouseDown(qint16 &Button, qint16 &Shift, float &x, float &y);
    void MouseMove(qint16 &Button, qint16 &Shift, float &x, float &y);
    void MouseUp(qint16 &Button, qint16 &Shift, float &x, float &y);
    void OLECompleteDrag(qint32 &Effect);
    void OLEDragDrop(QMimeData *&Data, qint32 &Effect, qint16 &Button, qint16 &Shift, float &x, float &y);
    void OLEDragOver(QMimeData *&Data, qint32 &Effect, qint16 &Button, qint16 &Shift, float &x, float &y,
                     qint16 &State);
    void OLEGiveFeedback(qint32 &Effect, bool &DefaultCursors);
    void OLESetData(QMimeData *&Data, qint16 &DataFormat);
    void OLEStartDrag(QMimeData *&Data, qint32 &AllowedEffects);
    void KeyDown(qint16 &KeyCode, qint16 &Shift);
    void KeyPress(qint16 &KeyAscii);
    void KeyUp(qint16 &KeyCode, qint16 &Shift);
    void SelItemChange();
    void SelGroupChange();
    // The host's notice that a persisted property changed; the name is always empty.
    void PropertyChanged(const QString &PropertyName);

protected:
    // Measures the text line and the group button and marks the rendered formats stale.
    // Never fails.
    virtual void pvGetMeasures();
    // The window's notifications, each raising the host event of the same name first
    // (coordinates in twips) and acting on what the host's handler left.
    void UserControl_MouseDown(qint16 Button, qint16 Shift, float X, float Y);
    void UserControl_MouseMove(qint16 Button, qint16 Shift, float X, float Y);
    void UserControl_MouseUp(qint16 Button, qint16 Shift, float X, float Y);
    void UserControl_DblClick();
    void UserControl_KeyDown(qint16 KeyCode, qint16 Shift);
    // The data of a drag over the control (State 0 enter, 1 leave, 2 over).
    void UserControl_OLEDragOver(QMimeData *Data, qint32 &Effect, qint16 Button, qint16 Shift, float X, float Y,
                                 qint16 State);
    // Makes the tooltip window; a control without one shows no tips.
    void pvCreateTooltipWindow();
    // Puts the text into the tool over the whole control: registers the tool when it is
    // not, updates its text and rectangle, or removes it for an empty text.
    void ApiTooltipText(const QString &sValue);

    // Draws the whole control into its device context (hDC). lStep is the frame of a
    // group switch from oPrevSlected (0 and none when nothing is animated).
    virtual void pvPaintControl(qint32 lStep, const cButtonPtr &oPrevSlected);
    // Draws the border of the rectangle and moves the edges inward by its width.
    static void pvPaintBorder(cMemDC &oMemDC, qint32 &LeftX, qint32 &TopY, qint32 &RightX, qint32 &BottomY,
                              UcsFormatBorderStyle Border, bool bSunken, qint32 DblOffset, OleColor clrBorder);
    static void pvFillGradient(cMemDC &oMemDC, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                               const cGradientDef &oGrad);
    void pvPaintGroup(cMemDC &oMemDC, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                      const cButtonPtr &oBtn);
    // The group's items in the area, the list scrolled by lOffsetTop, with scroll arrows
    // where it runs past the area unless bHideArrows. Leaves the surface clipped.
    void pvPaintGroupItems(cMemDC &oMemDC, qint32 lLeft, qint32 lTop, qint32 lRight, qint32 lBottom,
                           const cButtonPtr &oGroup, qint32 lOffsetTop, bool bHideArrows);
    void pvPaintItem(cMemDC &oMemDC, qint32 LeftX, qint32 TopY, qint32 RightX, qint32 BottomY,
                     const cButtonPtr &oBtn, qint32 lIconW, qint32 lIconH, const OlePicture &oIcon);
    // Draws a scroll arrow button (Gdi::DfcsScrollUp or DfcsScrollDown), pushed or raised.
    static void pvPaintScrollArrow(cMemDC &oMemDC, const QRect &rcArrow, qint32 lKind, bool bPushed);
    // Paints a frame into the persistent image and shows it on the window at once.
    void pvShowFrame(qint32 lStep, const cButtonPtr &oPrevSlected);
    // Told of every frame pvShowFrame painted, with the control's picture.
    virtual void pvFrameShown(const QImage &imgFrame);
    // Keeps the open group's scroll offset within what it can scroll.
    void pvFixGroupOffset();
    // The height of the open group's item list inside its inset; needs the rendered formats.
    qint32 pvGroupVisibleHeight();
    // The position of the group drawn open: the selected one, else the first.
    qint32 pvOpenGroupIndex();
    // Moves the scroll offset to lToGroupOffset in AnimationSteps painted frames.
    void pvAnimateGroup(qint32 lToGroupOffset);
    // The item height and icon box of a group's items; a missing or hidden group leaves
    // the three values as passed.
    void pvGetItemInfo(const cButtonPtr &oGroup, qint32 &lItemHeight, qint32 &lIconWidth, qint32 &lIconHeight);
    // The larger value; the first of two equal ones.
    static qint32 pvMax(qint32 lA, qint32 lB) { return lB > lA ? lB : lA; }
    // The device context of the control's persistent image, sized to the control.
    Gdi::Handle hDC();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    using FormatField = cFormatDefPtr ctxBrenlow::*;
    using DefaultMember = cFormatDefPtr (ctxBrenlow::*)();
    struct FormatDefault;
    static const std::array<FormatDefault, 18> &pvFormatDefaults();
    static const FormatDefault &pvFormatDefault(FormatField field);
    // Renders the 21 formats from the live state formats, each over its rendered parent.
    void pvRenderFormats();

    // The defaults of a new control: a new font on every call, and the state formats,
    // each built on the first call and the same object on every later one.
    static OleFontPtr DEF_FONT();
    cFormatDefPtr DEF_CONTROL_FORMAT();
    cFormatDefPtr DEF_GROUP_FORMAT();
    cFormatDefPtr DEF_GROUP_FORMAT_HOVER();
    cFormatDefPtr DEF_GROUP_FORMAT_PRESSED();
    cFormatDefPtr DEF_GROUP_FORMAT_SELECTED();
    cFormatDefPtr DEF_ITEM_FORMAT();
    cFormatDefPtr DEF_ITEM_FORMAT_LARGE_ICONS();
    cFormatDefPtr DEF_ITEM_FORMAT_HOVER();
    cFormatDefPtr DEF_ITEM_FORMAT_PRESSED();
    cFormatDefPtr DEF_ITEM_FORMAT_SELECTED();
    cFormatDefPtr DEF_SMALL_ICON_FORMAT();
    cFormatDefPtr DEF_SMALL_ICON_FORMAT_HOVER();
    cFormatDefPtr DEF_SMALL_ICON_FORMAT_PRESSED();
    cFormatDefPtr DEF_SMALL_ICON_FORMAT_SELECTED();
    cFormatDefPtr DEF_LARGE_ICON_FORMAT();
    cFormatDefPtr DEF_LARGE_ICON_FORMAT_HOVER();
    cFormatDefPtr DEF_LARGE_ICON_FORMAT_PRESSED();
    cFormatDefPtr DEF_LARGE_ICON_FORMAT_SELECTED();
    // The default of one state: the format of the table's row at that index.
    cFormatDefPtr pvDefaultFormat(std::size_t index);
    // Builds a format into oFmt unless it holds one already; true when it built one.
    static bool pvInitFormat(cFormatDefPtr &oFmt, const QString &sName, const cFormatDefPtr &oParent,
                             UcsFormatBorderStyle eBorder, UcsGradientType eGradientType,
                             UcsFormatHorAlignmentStyle eHorAlign, UcsFormatVertAlignmentStyle eVertAlign,
                             OleColor clrBorder, OleColor clrBackColor);
    // Copies the given format's values into the live format (none: the default's).
    void pvSetFormat(FormatField field, const cFormatDefPtr &oValue, const char *procedure);

    void m_oFmtContrl_ControlFont(OleFontPtr &oFont);
    void m_oFont_FontChanged(const QString &PropertyName);
    void m_oTop_GetControl(ctxBrenlow *&oValue);
    // Re-measures, refreshes and tells the host; every step's failure is passed over.
    void pvPropertyChanged();
    // The group switch of a click on another group: the new group opens at once for the
    // host, then the window shows the animation from the old group.
    void pvSwitchGroup(const cButtonPtr &oGroup);
    // Ctrl+Up or Ctrl+Down: the neighbour group opens; the button to select, if any.
    cButtonPtr pvKeyGroupMove(bool bUp);
    // Raises OLEDragOver for a drag event and accepts it with the effect the host chose.
    void pvDragEvent(QDropEvent *event, qint16 State);
    // Stores a different button in the selection field, refreshes and raises the event.
    void pvSetSelection(cButtonPtr &field, const cButtonPtr &oValue, void (ctxBrenlow::*changed)());

    cFormatDefPtr m_oFmtContrl;
    cFormatDefPtr m_oFmtGrpNrm;
    cFormatDefPtr m_oFmtGrpHvr;
    cFormatDefPtr m_oFmtGrpPrs;
    cFormatDefPtr m_oFmtGrpSel;
    cFormatDefPtr m_oFmtItmNrm;
    cFormatDefPtr m_oFmtItmLrg;
    cFormatDefPtr m_oFmtItmHvr;
    cFormatDefPtr m_oFmtItmPrs;
    cFormatDefPtr m_oFmtItmSel;
    cFormatDefPtr m_oFmtSIcNrm;
    cFormatDefPtr m_oFmtSIcHvr;
    cFormatDefPtr m_oFmtSIcPrs;
    cFormatDefPtr m_oFmtSIcSel;
    cFormatDefPtr m_oFmtLIcNrm;
    cFormatDefPtr m_oFmtLIcHvr;
    cFormatDefPtr m_oFmtLIcPrs;
    cFormatDefPtr m_oFmtLIcSel;

protected:
    // The rendered copies of the state formats; an empty m_oRendContrl marks them stale.
    cFormatDefPtr m_oRendContrl;
    cFormatDefPtr m_oRendGrpNrm;
    cFormatDefPtr m_oRendGrpHvr;
    cFormatDefPtr m_oRendGrpPrs;
    cFormatDefPtr m_oRendGrpSel;
    cFormatDefPtr m_oRendItmNrm;
    cFormatDefPtr m_oRendItmNrmLrg;
    cFormatDefPtr m_oRendItmHvr;
    cFormatDefPtr m_oRendItmHvrLrg;
    cFormatDefPtr m_oRendItmPrs;
    cFormatDefPtr m_oRendItmPrsLrg;
    cFormatDefPtr m_oRendItmSel;
    cFormatDefPtr m_oRendItmSelLrg;
    cFormatDefPtr m_oRendSIcNrm;
    cFormatDefPtr m_oRendSIcHvr;
    cFormatDefPtr m_oRendSIcPrs;
    cFormatDefPtr m_oRendSIcSel;
    cFormatDefPtr m_oRendLIcNrm;
    cFormatDefPtr m_oRendLIcHvr;
    cFormatDefPtr m_oRendLIcPrs;
    cFormatDefPtr m_oRendLIcSel;

    cButtonPtr m_oTop;
    OleFontPtr m_oFont;
    OleColor m_clrMask = 0;
    cButtonPtr m_oSelectedItem;
    cButtonPtr m_oSelectedGroup;
    cButtonPtr m_oOver;
    cButtonPtr m_oPressed;
    qint32 m_lItemHeight = 0;
    qint32 m_lGroupHeight = 0;
    qint32 m_lAnimationSteps = 0;
    UcsOleDragModeEnum m_eOleDragMode = ucsOleDragManual;
    qint32 m_lGroupOffset = 0;
    qint32 m_lScrollItemsCount = 0;
    std::unique_ptr<BarTooltip> m_hWndTooltip;
    qint32 m_lScrollBtnState = 0;

private:
    // A left press fell on the control; its release there is a click.
    bool m_bClickPending = false;
    // The drag over the control: its data and where it was last seen, for its leave.
    QPointer<QMimeData> m_oDragData;
    QPointF m_ptDrag;
    Qt::MouseButtons m_eDragButtons;
    Qt::KeyboardModifiers m_eDragModifiers;
    // The OLE drop mode as given (Qt keeps only whether drops are taken).
    qint16 m_iOleDropMode = 0;
    // The defaults' own references, in the order of the defaults table.
    std::array<cFormatDefPtr, 18> m_aDefFormats;
    // The persistent image: the control's picture between paints, its device context,
    // and whether it shows the current state.
    QImage m_imgPersistent;
    Gdi::Handle m_hPersistentDC = 0;
    bool m_bPersistentValid = false;
};
