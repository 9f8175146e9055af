#pragma once

#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/pages/bareditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The editor of the bar's groups and their items: the tree in tvwButtons, and for the
// button picked its caption, tooltip, key, tag, icons, visibility and (for a group) icon
// type. It edits a copy of the first selected bar's tree; ApplyChanges gives every
// selected bar that tree.
class BRENLOW_EXPORT ctxGroups : public BarEditor
{
    Q_OBJECT

public:
    explicit ctxGroups(QWidget *parent = nullptr);

    void SelectionChanged(const QList<ctxBrenlow *> &SelectedControls) override;
    void ApplyChanges() override;

private:
    // The button a tree row stands for.
    cButtonPtr pvButton(const QTreeWidgetItem *row) const;
    cButtonPtr pvCurrent() const;
    // Rebuilds the tree from the copy, picking the button at the position given.
    void pvFillTree(int lGroup, int lItem);
    void pvShowButton();
    // Applies an edit to the button picked and tells the page.
    void pvEdit(const std::function<void(cButton &)> &edit);
    void pvLoadIcon(bool bLarge);
    void pvAdd(bool bGroup);
    void pvRemove();

    // The working copy: a bar that is never shown.
    ctxBrenlow m_oCopy;
    bool m_bShowing = false;

    QTreeWidget *tvwButtons;
    QLineEdit *txtCaption;
    QLineEdit *txtTooltip;
    QLineEdit *txtKey;
    QLineEdit *txtTag;
    QCheckBox *chkVisible;
    QComboBox *cboIconsType;
    QLabel *imgLargeIcon;
    QLabel *imgSmallIcon;
    QPushButton *cmdLargeIcon;
    QPushButton *cmdSmallIcon;
    QPushButton *cmdAddGroup;
    QPushButton *cmdAddItem;
    QPushButton *cmdRemove;
};
