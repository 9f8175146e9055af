#pragma once

#include "shortcutbar/control/cbuttons.h"

#include <QWidget>

// The shortcut bar control: a column of group buttons; the open group shows its items.
// The control owns the root of the button tree and through it every group and item;
// the selected group and item are further references into that tree.
class BRENLOW_EXPORT ctxBrenlow : public QWidget
{
    Q_OBJECT

public:
    explicit ctxBrenlow(QWidget *parent = nullptr);
    ~ctxBrenlow() override;

    // The control's groups: the root button's items, the same collection at every call.
    cButtonsPtr Groups();

    // The open group and the selected item (either may be none). Storing a different
    // button (none included) refreshes and raises the change event; storing the button
    // already held does nothing. Neither tests the button's class or tree.
    const cButtonPtr &SelectedGroup() const { return m_oSelectedGroup; }
    void setSelectedGroup(const cButtonPtr &oValue);
    const cButtonPtr &SelectedItem() const { return m_oSelectedItem; }
    void setSelectedItem(const cButtonPtr &oValue);

    // Marks the whole control for repainting; requests before the next paint make one paint.
    virtual void RefreshControl();

signals:
    void SelItemChange();
    void SelGroupChange();

private:
    void m_oTop_GetControl(ctxBrenlow *&oValue);
    // Stores a different button in the selection field, refreshes and raises the event.
    void pvSetSelection(cButtonPtr &field, const cButtonPtr &oValue, void (ctxBrenlow::*changed)());

    cButtonPtr m_oTop;
    cButtonPtr m_oSelectedItem;
    cButtonPtr m_oSelectedGroup;
};
