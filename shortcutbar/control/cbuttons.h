#pragma once

#include "shortcutbar/control/cbutton.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// How a collection wants its group's icons; kept, but nothing reads it. Note the order,
// the reverse of UcsIconStyle.
enum UcsGroupIconsStyle : qint32 { ucsGisLargeIcons = 0, ucsGisSmallIcons = 1 };

class PropertyBag;

// The ordered, keyed buttons a button owns: the root's are the control's groups, a
// group's are its items. Positions count from 1 and close up on removal; a key is unique
// in the collection without regard to case and fixed when the button is added. The whole
// collection, with every collection below it, turns into bytes and back (Contents).
//
// Made only by cButton::GroupItems. Failures are reported once through the error object
// and reach the caller as ComponentError::AlreadyReported; the collection's own errors
// are 5 (no such key, bad argument), 9 (no such position) and 457 (key already present).
class BRENLOW_EXPORT cButtons
{
    struct Private
    {
    };

public:
    static constexpr long KeyAlreadyPresent = 457;

    explicit cButtons(Private);
    cButtons(const cButtons &) = delete;
    cButtons &operator=(const cButtons &) = delete;

    // A number is a position, a text a key.
    cButtonPtr Item(const QVariant &IdxOrKey) const;
    // The buttons in order, for a range-for; the collection must not change meanwhile.
    QList<cButtonPtr>::const_iterator begin() const { return m_cItems.cbegin(); }
    QList<cButtonPtr>::const_iterator end() const { return m_cItems.cend(); }
    qint32 Count() const { return qint32(m_cItems.size()); }

    // Property-bag bytes of every button and, nested, of every items collection below.
    QByteArray Contents() const;
    // Rebuilds the collection from such bytes: cleared first (with the selection changes
    // of Remove), then each stored button added in order. Bytes the bag refuses leave the
    // collection as it was; empty bytes are a bag without names and leave it empty. A
    // stored key that repeats one already filed stays the button's Key, but the button is
    // filed without a key.
    void setContents(const QByteArray &aValue);

    UcsGroupIconsStyle Style() const { return m_eStyle; }
    void setStyle(UcsGroupIconsStyle eValue) { m_eStyle = eValue; }
    // The class given to the buttons Add makes.
    UcsButtonClassType Class() const { return m_eClass; }

    // A new button at the end, or before or after the button named by position or key;
    // filed under Key's text unless that is empty. The first group added to a control's
    // groups becomes its selected group.
    cButtonPtr Add(const QString &Caption, const OlePicture &LargeIcon = {}, const OlePicture &SmallIcon = {},
                   const QVariant &Key = {}, const QVariant &Before = {}, const QVariant &After = {},
                   bool Visible = true);
    // Detaches the button and everything below it, and moves the control's selection on
    // when it was selected.
    void Remove(const QVariant &IdxOrKey);
    void Clear();
    // Whether a position or key finds a button (a miss is reported by Item), or whether a
    // button object is one of the collection's. Never fails.
    bool Exists(const QVariant &IdxKeyOrObject) const;

private:
    friend class cButton;
    friend class ctxBrenlow;

    // What Add does with a key already filed.
    enum class RepeatedKey { Refuse, FileWithoutKey };

    static cButtonsPtr create();

    cButtonPtr Parent() const { return m_oParent.lock(); }
    void setParent(const cButtonPtr &oValue) { m_oParent = oValue; }
    void setClass(UcsButtonClassType eValue) { m_eClass = eValue; }

    cButtonPtr pvAdd(const QString &Caption, const OlePicture &LargeIcon, const OlePicture &SmallIcon,
                     const QVariant &Key, const QVariant &Before, const QVariant &After, bool Visible,
                     RepeatedKey onRepeat);
    // The 0-based position a position or key names; raises 9, 5 or 13 when it names none.
    qsizetype pvPosition(const QVariant &IdxOrKey) const;
    // The 0-based position of the key, or -1.
    qsizetype pvFind(const QString &key) const;
    // The 0-based position at which Before or After places a new button.
    qsizetype pvInsertPosition(const QVariant &Before, const QVariant &After) const;
    void pvLoad(const PropertyBag &bag);
    void pvRefreshControl();

    QList<cButtonPtr> m_cItems;
    // The key each button is filed under, empty for none; parallel to m_cItems.
    QStringList m_cKeys;
    std::weak_ptr<cButton> m_oParent;
    UcsGroupIconsStyle m_eStyle = ucsGisLargeIcons;
    UcsButtonClassType m_eClass = ucsBtnClassItem;
    bool m_bInSet = false;
};
