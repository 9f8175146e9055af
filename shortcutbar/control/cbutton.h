#pragma once

#include "shortcutbar/format/brenlowglobal.h"

#include "platform/ole/olepicture.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

// The kind of a button: an item of a group, a group of the control, or the control's root.
enum UcsButtonClassType : qint32 { ucsBtnClassItem = 0, ucsBtnClassGroup = 1, ucsBtnClassControl = 2 };
// The icon size with which the control draws a group's items.
enum UcsIconStyle : qint32 { ucsIcsSmallIcons = 0, ucsIcsLargeIcons = 1 };

class cButton;
class cButtons;
class ctxBrenlow;
using cButtonPtr = std::shared_ptr<cButton>;
using cButtonsPtr = std::shared_ptr<cButtons>;

// One node of the shortcut bar's button tree: the control's root, a group or an item.
// Every button may own a collection of further buttons (GroupItems). A button reaches its
// control by walking up its parents to the root, which asks the control through
// GetControl; a button outside a tree (made directly, or removed) has no control.
//
// Buttons are handed out as shared pointers and a host may keep any of them. The links
// down the tree (a button's items collection, a collection's buttons) own; the links up
// (Parent, a collection's owner) do not.
class BRENLOW_EXPORT cButton : public QObject, public std::enable_shared_from_this<cButton>
{
    Q_OBJECT

    struct Private
    {
    };

public:
    // A button outside any tree: hidden, an item, small icons.
    static cButtonPtr create();
    explicit cButton(Private);

    // The setters marked "repaints" ask the control for a repaint every time they run,
    // also when the value does not change.
    const QString &Caption() const { return m_sCaption; }
    void setCaption(const QString &sValue); // repaints
    bool Visible() const { return m_Visible; }
    void setVisible(bool sValue); // repaints
    const OlePicture &SmallIcon() const { return m_imgSmallIcon; }
    void setSmallIcon(const OlePicture &oValue); // repaints
    const OlePicture &LargeIcon() const { return m_imgLargeIcon; }
    void setLargeIcon(const OlePicture &oValue); // repaints
    // The 1-based position in the parent's items; 0 without a parent.
    qint32 Index();
    // The button's own key text. The collection files a button under the key it had when
    // it was added; changing it later changes only this text (and what Contents stores).
    const QString &Key() const { return m_sKey; }
    void setKey(const QString &sValue);
    // Whether the control's selected item (or group, by class) is this button; the root
    // is always selected. Selecting an item selects its group first; deselecting moves
    // the selection to the first sibling. Without a control nothing happens.
    bool Selected();
    void setSelected(bool bValue);
    // The host's own value. A variant holding an object pointer keeps the reference.
    const QVariant &Tag() const { return m_vTag; }
    void setTag(const QVariant &oValue);
    const QString &TooltipText() const { return m_sTooltipText; }
    void setTooltipText(const QString &sValue);
    // The items collection, made on first use with the class below this button's.
    cButtonsPtr GroupItems();
    UcsButtonClassType Class() const { return m_eClass; }
    void setClass(UcsButtonClassType eValue);
    cButtonPtr Parent() const { return m_oParent.lock(); }
    ctxBrenlow *Control();
    UcsIconStyle IconsType() const { return m_eIconsType; }
    void setIconsType(UcsIconStyle eValue); // repaints

signals:
    // Raised by Control on a button without parent; the control puts itself in oValue.
    void GetControl(ctxBrenlow *&oValue);

private:
    friend class cButtons;
    friend class ctxBrenlow;

    // The items collection when GroupItems made one; never creates it.
    const cButtonsPtr &Items() const { return m_cItems; }
    // Releases the items collection.
    void releaseItems() { m_cItems.reset(); }
    void setParent(const cButtonPtr &oValue) { m_oParent = oValue; }
    // Asks the control, if any, to repaint; failures are passed over.
    void pvPaintControl();

    QString m_sCaption;
    bool m_Visible = false;
    OlePicture m_imgSmallIcon;
    OlePicture m_imgLargeIcon;
    QString m_sKey;
    QVariant m_vTag;
    QString m_sTooltipText;
    std::weak_ptr<cButton> m_oParent;
    cButtonsPtr m_cItems;
    UcsButtonClassType m_eClass = ucsBtnClassItem;
    UcsIconStyle m_eIconsType = ucsIcsSmallIcons;
};

Q_DECLARE_METATYPE(cButtonPtr)
