/*
 * Shows a bar's groups and their items as a two-level tree beside a form for the picked button,
 * and edits them in m_oCopy, a bar of its own. SelectionChanged loads the copy from the first
 * selected bar, pvFillTree builds rows that carry positions in the copy, and pvShowButton fills
 * the form from the current row. Form edits go through pvEdit, structural ones through pvAdd and
 * pvRemove, which rebuild the tree because positions shift. These raise Changed, and the selected
 * bars get nothing until ApplyChanges.
 */
#include "shortcutbar/pages/ctxgroups.h"

#include "shortcutbar/control/cbuttons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Positions count from 1. GroupRole holds the group's; ItemRole holds the item's, or 0 on a
// group's own row.
constexpr int GroupRole = Qt::UserRole;
constexpr int ItemRole = Qt::UserRole + 1;

QPixmap preview(const OlePicture &picture)
{
    const QImage image = picture.image();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

ctxGroups::ctxGroups(QWidget *parent)
    : BarEditor(parent)
{
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    tvwButtons = new QTreeWidget(this);
    tvwButtons->setObjectName(QStringLiteral("tvwButtons"));
    tvwButtons->setHeaderHidden(true);
    left->addWidget(tvwButtons);
    auto *buttons = new QHBoxLayout;
    auto makeButton = [&](const char *name, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button);
        return button;
    };
    cmdAddGroup = makeButton("cmdAddGroup", tr("Add group"));
    cmdAddItem = makeButton("cmdAddItem", tr("Add button"));
    cmdRemove = makeButton("cmdRemove", tr("Remove"));
    left->addLayout(buttons);
    layout->addLayout(left, 1);

    auto *form = new QFormLayout;
    auto makeEdit = [&](const char *name, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    txtCaption = makeEdit("txtCaption", tr("Caption:"));
    txtTooltip = makeEdit("txtTooltip", tr("Tooltip:"));
    txtKey = makeEdit("txtKey", tr("Key:"));
    txtTag = makeEdit("txtTag", tr("Tag:"));
    chkVisible = new QCheckBox(tr("Visible"), this);
    chkVisible->setObjectName(QStringLiteral("chkVisible"));
    form->addRow(QString(), chkVisible);
    cboIconsType = new QComboBox(this);
    cboIconsType->setObjectName(QStringLiteral("cboIconsType"));
    cboIconsType->addItem(tr("Small icons"), ucsIcsSmallIcons);
    cboIconsType->addItem(tr("Large icons"), ucsIcsLargeIcons);
    form->addRow(tr("Icons:"), cboIconsType);
    auto makeIcon = [&](const char *image, const char *button, const QString &label, QLabel *&imgOut,
                        QPushButton *&cmdOut) {
        auto *row = new QHBoxLayout;
        imgOut = new QLabel(this);
        imgOut->setObjectName(QLatin1String(image));
        imgOut->setFixedSize(34, 34);
        imgOut->setAlignment(Qt::AlignCenter);
        imgOut->setFrameShape(QFrame::StyledPanel);
        cmdOut = new QPushButton(tr("Load..."), this);
        cmdOut->setObjectName(QLatin1String(button));
        row->addWidget(imgOut);
        row->addWidget(cmdOut);
        row->addStretch();
        form->addRow(label, row);
    };
    makeIcon("imgLargeIcon", "cmdLargeIcon", tr("Large icon:"), imgLargeIcon, cmdLargeIcon);
    makeIcon("imgSmallIcon", "cmdSmallIcon", tr("Small icon:"), imgSmallIcon, cmdSmallIcon);
    layout->addLayout(form, 1);

    connect(tvwButtons, &QTreeWidget::currentItemChanged, this, &ctxGroups::pvShowButton);
    // The caption also stands in the tree, so its row is renamed in place without a rebuild.
    // textEdited, clicked and activated are not raised by setText, setChecked or setCurrentIndex,
    // so pvShowButton can fill the form without setting off edits.
    connect(txtCaption, &QLineEdit::textEdited, this, [this](const QString &s) {
        pvEdit([&](cButton &b) { b.setCaption(s); });
        if (QTreeWidgetItem *row = tvwButtons->currentItem())
            row->setText(0, s);
    });
    connect(txtTooltip, &QLineEdit::textEdited, this, [this](const QString &s) { pvEdit([&](cButton &b) { b.setTooltipText(s); }); });
    connect(txtKey, &QLineEdit::textEdited, this, [this](const QString &s) { pvEdit([&](cButton &b) { b.setKey(s); }); });
    connect(txtTag, &QLineEdit::textEdited, this, [this](const QString &s) { pvEdit([&](cButton &b) { b.setTag(s); }); });
    connect(chkVisible, &QCheckBox::clicked, this, [this](bool on) { pvEdit([&](cButton &b) { b.setVisible(on); }); });
    connect(cboIconsType, &QComboBox::activated, this, [this] {
        const auto eType = UcsIconStyle(cboIconsType->currentData().toInt());
        pvEdit([&](cButton &b) { b.setIconsType(eType); });
    });
    connect(cmdLargeIcon, &QPushButton::clicked, this, [this] { pvLoadIcon(true); });
    connect(cmdSmallIcon, &QPushButton::clicked, this, [this] { pvLoadIcon(false); });
    connect(cmdAddGroup, &QPushButton::clicked, this, [this] { pvAdd(true); });
    connect(cmdAddItem, &QPushButton::clicked, this, [this] { pvAdd(false); });
    connect(cmdRemove, &QPushButton::clicked, this, &ctxGroups::pvRemove);
    setEnabled(false);
}

// Replaces the copy, and any unapplied edits in it, with the first bar's groups, then picks the
// first group.
void ctxGroups::SelectionChanged(const QList<ctxBrenlow *> &SelectedControls)
{
    setSelection(SelectedControls);
    const QList<ctxBrenlow *> bars = selectedBars();
    setEnabled(!bars.isEmpty());
    if (bars.isEmpty())
        return;
    m_oCopy.Groups()->setContents(bars.first()->Groups()->Contents());
    pvFillTree(1, 0);
}

// No record of edits is kept, so each call hands the whole tree to every selected bar, even if
// nothing was changed.
void ctxGroups::ApplyChanges()
{
    for (ctxBrenlow *bar : selectedBars())
        bar->setGroups(m_oCopy.Groups());
}

// Looks the button up by the positions on its row: (2, 3) is the third item of group 2, and (2, 0)
// is group 2 itself. The positions hold only while the tree matches the copy, so adding or
// removing must be followed by pvFillTree. No row gives null.
cButtonPtr ctxGroups::pvButton(const QTreeWidgetItem *row) const
{
    if (!row)
        return nullptr;
    const cButtonPtr group = const_cast<ctxBrenlow &>(m_oCopy).Groups()->Item(row->data(0, GroupRole).toInt());
    const int lItem = row->data(0, ItemRole).toInt();
    return lItem ? group->GroupItems()->Item(lItem) : group;
}

cButtonPtr ctxGroups::pvCurrent() const
{
    return pvButton(tvwButtons->currentItem());
}

void ctxGroups::pvFillTree(int lGroup, int lItem)
{
    // Keeps currentItemChanged from running pvShowButton while rows are being cleared and added.
    m_bShowing = true;
    tvwButtons->clear();
    QTreeWidgetItem *pick = nullptr;
    const cButtonsPtr groups = m_oCopy.Groups();
    for (int g = 1; g <= groups->Count(); ++g) {
        const cButtonPtr group = groups->Item(g);
        auto *groupRow = new QTreeWidgetItem(tvwButtons, {group->Caption()});
        groupRow->setData(0, GroupRole, g);
        groupRow->setData(0, ItemRole, 0);
        if (g == lGroup && lItem == 0)
            pick = groupRow;
        const cButtonsPtr items = group->GroupItems();
        for (int i = 1; i <= items->Count(); ++i) {
            auto *itemRow = new QTreeWidgetItem(groupRow, {items->Item(i)->Caption()});
            itemRow->setIcon(0, preview(items->Item(i)->SmallIcon()));
            itemRow->setData(0, GroupRole, g);
            itemRow->setData(0, ItemRole, i);
            if (g == lGroup && i == lItem)
                pick = itemRow;
        }
    }
    tvwButtons->expandAll();
    m_bShowing = false;
    // A position that no longer exists falls back to a group: asked for group 3 with two left, min
    // gives 2 and the row at index 1, the last, is picked. lGroup must be at least 1, or the index
    // would be -1.
    if (!pick && tvwButtons->topLevelItemCount() > 0)
        pick = tvwButtons->topLevelItem(std::min(lGroup, tvwButtons->topLevelItemCount()) - 1);
    tvwButtons->setCurrentItem(pick);
    // Needed as well as the signal, which does not come when the current row stays null, as in an
    // empty tree; the fields must then be disabled.
    pvShowButton();
}

void ctxGroups::pvShowButton()
{
    if (m_bShowing)
        return;
    const cButtonPtr button = pvCurrent();
    // cmdAddGroup is left out, since it must work in an empty tree.
    for (QWidget *field : std::initializer_list<QWidget *>{txtCaption, txtTooltip, txtKey, txtTag, chkVisible,
                                                           cboIconsType, cmdLargeIcon, cmdSmallIcon, cmdRemove,
                                                           cmdAddItem})
        field->setEnabled(bool(button));
    if (!button)
        return;
    txtCaption->setText(button->Caption());
    txtTooltip->setText(button->TooltipText());
    txtKey->setText(button->Key());
    txtTag->setText(button->Tag().toString());
    chkVisible->setChecked(button->Visible());
    cboIconsType->setCurrentIndex(cboIconsType->findData(button->IconsType()));
    // Comes after the loop, which enabled this box for items too; only a group's icon type can be
    // edited.
    cboIconsType->setEnabled(button->Class() == ucsBtnClassGroup);
    imgLargeIcon->setPixmap(preview(button->LargeIcon()));
    imgSmallIcon->setPixmap(preview(button->SmallIcon()));
}

void ctxGroups::pvEdit(const std::function<void(cButton &)> &edit)
{
    const cButtonPtr button = pvCurrent();
    if (m_bShowing || !button)
        return;
    edit(*button);
    emit Changed();
}

// A cancelled dialog gives an empty path and an unreadable file a null image; either way the
// button keeps its icon.
void ctxGroups::pvLoadIcon(bool bLarge)
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Icon"), QString(),
                                                      tr("Images (*.png *.xpm *.ico *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    const QImage image(path);
    if (image.isNull())
        return;
    // An icon picture: its transparent pixels are its mask, whatever the mask colour.
    const OlePicture picture = OlePicture::fromIcon(image.convertToFormat(QImage::Format_ARGB32));
    pvEdit([&](cButton &b) { bLarge ? b.setLargeIcon(picture) : b.setSmallIcon(picture); });
    pvShowButton();
}

void ctxGroups::pvAdd(bool bGroup)
{
    const cButtonPtr current = pvCurrent();
    // With an item picked, its parent is the group that takes the new button.
    cButtonPtr group = current && current->Class() == ucsBtnClassItem ? current->Parent() : current;
    if (bGroup) {
        group = m_oCopy.Groups()->Add(tr("Group"));
        pvFillTree(group->Index(), 0);
    } else if (group) {
        const cButtonPtr item = group->GroupItems()->Add(tr("Button"));
        pvFillTree(group->Index(), item->Index());
    } else {
        return;
    }
    emit Changed();
}

void ctxGroups::pvRemove()
{
    const cButtonPtr current = pvCurrent();
    if (!current)
        return;
    // Both are read before the removal, while the button still has its place in the tree.
    const cButtonPtr parent = current->Parent();
    const int lIndex = current->Index();
    if (current->Class() == ucsBtnClassItem) {
        parent->GroupItems()->Remove(lIndex);
        // Picks the item that moved into the gap, or the new last one: removing 3 of 3 gives
        // min(3, 2) = 2. Removing the only item gives 0, which is the group.
        pvFillTree(parent->Index(), std::min(lIndex, parent->GroupItems()->Count()));
    } else {
        m_oCopy.Groups()->Remove(lIndex);
        // Removing the only group gives min(1, 0) = 0, raised to 1 to meet pvFillTree's lower
        // bound; the tree is then empty and nothing is picked.
        pvFillTree(std::max(1, std::min(lIndex, m_oCopy.Groups()->Count())), 0);
    }
    emit Changed();
}
