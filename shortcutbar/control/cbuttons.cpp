/*
 * Keeps an ordered list of buttons beside a parallel list of the keys they were filed under, and
 * saves and loads the tree below it through a PropertyBag. Both lists change together in pvAdd and
 * Remove, so one offset serves both, and pvPosition works it out from a position or key. Add and
 * pvLoad share pvAdd and differ in how a repeated key is treated. The control is reached through
 * the owning button: pvRefreshControl asks it for a repaint, and Remove mends its selection.
 */
#include "shortcutbar/control/cbuttons.h"

#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/format/brenlowerror.h"
#include "shortcutbar/format/mdglobals.h"

#include "platform/ole/propertybag.h"
#include "platform/ole/variantconvert.h"

#include <algorithm>

namespace {

constexpr const char *ButtonsModule = "cButtons";

// Contents and pvLoad share these names, so changing one cuts off data already saved under it.
// With the position added, the second button's caption is stored as C2 and its items as G2.
const QString CountName = QStringLiteral("Cn");
const QString CaptionName = QStringLiteral("C");
const QString TooltipName = QStringLiteral("T");
const QString ClassName = QStringLiteral("CL");
const QString LargeIconName = QStringLiteral("LI");
const QString SmallIconName = QStringLiteral("SI");
const QString KeyName = QStringLiteral("K");
const QString TagName = QStringLiteral("TG");
const QString VisibleName = QStringLiteral("VS");
const QString ItemsName = QStringLiteral("G");
const QString IconsTypeName = QStringLiteral("I");

// The stored name of a button's value: the prefix and the 1-based position.
QString named(const QString &prefix, qint32 i)
{
    return prefix + QString::number(i);
}

[[noreturn]] void raiseInvalidArgument()
{
    throw ComponentError(BrenlowError::InvalidArgument, QStringLiteral("Invalid procedure call or argument"));
}

// A stored picture: none when nothing is stored.
OlePicture pictureOf(const QVariant &value)
{
    if (!value.isValid())
        return {};
    // Reading another type as a picture could quietly give an empty one, so a mismatch is raised
    // instead.
    if (value.metaType() != QMetaType::fromType<OlePicture>())
        throw VariantConvert::conversionError(false);
    return value.value<OlePicture>();
}

} // namespace

cButtons::cButtons(Private) {}

cButtonsPtr cButtons::create()
{
    return std::make_shared<cButtons>(Private{});
}

// Searches the filed keys, not the buttons' present Key texts, so a later setKey changes nothing
// here. An empty entry marks a button filed without a key and is skipped: an empty key finds
// nothing.
qsizetype cButtons::pvFind(const QString &key) const
{
    for (qsizetype i = 0; i < m_cKeys.size(); ++i) {
        if (!m_cKeys[i].isEmpty() && m_cKeys[i].compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype cButtons::pvPosition(const QVariant &IdxOrKey) const
{
    // A string counts as a key even when it holds digits: the text "2" looks for a key "2", not
    // for the second button.
    if (IdxOrKey.metaType().id() == QMetaType::QString) {
        const qsizetype found = pvFind(IdxOrKey.toString());
        if (found < 0)
            raiseInvalidArgument();
        return found;
    }
    if (!IdxOrKey.isValid())
        raiseInvalidArgument();
    bool overflow = false;
    const auto position = VariantConvert::toLong(IdxOrKey, &overflow);
    // A value that is no number raises a conversion error; one too large for a long falls through
    // to the range error below.
    if (!position && !overflow)
        throw VariantConvert::conversionError(false);
    // With three buttons, 1 to 3 give the offsets 0 to 2, while 0 and 4 are out of range.
    if (!position || *position < 1 || *position > Count())
        throw ComponentError(BrenlowError::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *position - 1;
}

cButtonPtr cButtons::Item(const QVariant &IdxOrKey) const
{
    return BrenlowError::guarded(ButtonsModule, "Item", [&] { return m_cItems[pvPosition(IdxOrKey)]; });
}

// Gives the list offset for a new button. With three buttons, Before 2 gives 1, After 2 gives 2,
// and neither gives 3, the end; naming both is refused.
qsizetype cButtons::pvInsertPosition(const QVariant &Before, const QVariant &After) const
{
    if (Before.isValid() && After.isValid())
        raiseInvalidArgument();
    if (Before.isValid())
        return pvPosition(Before);
    if (After.isValid())
        return pvPosition(After) + 1;
    return m_cItems.size();
}

cButtonPtr cButtons::Add(const QString &Caption, const OlePicture &LargeIcon, const OlePicture &SmallIcon,
                         const QVariant &Key, const QVariant &Before, const QVariant &After, bool Visible)
{
    return BrenlowError::guarded(ButtonsModule, "Add", [&] {
        return pvAdd(Caption, LargeIcon, SmallIcon, Key, Before, After, Visible, RepeatedKey::Refuse);
    });
}

cButtonPtr cButtons::pvAdd(const QString &Caption, const OlePicture &LargeIcon, const OlePicture &SmallIcon,
                           const QVariant &Key, const QVariant &Before, const QVariant &After, bool Visible,
                           RepeatedKey onRepeat)
{
    const cButtonPtr button = cButton::create();
    // The parent is set first because several setters below request a repaint, and Control finds
    // the control through the parent.
    button->setParent(Parent());
    button->setClass(m_eClass);
    button->setCaption(Caption);
    button->setTooltipText(Caption);
    button->setLargeIcon(LargeIcon);
    button->setSmallIcon(SmallIcon);
    button->setVisible(Visible);
    if (Key.isValid())
        button->setKey(mdGlobals::C2Str(Key));

    QString fileKey = button->Key();
    // Checked before anything is inserted, so a refused key leaves both lists as they were. When
    // loading, the second of two buttons with key "a" keeps that Key text but is filed without a
    // key: "a" still finds the first, and the second is reached by position.
    if (!fileKey.isEmpty() && pvFind(fileKey) >= 0) {
        if (onRepeat == RepeatedKey::Refuse)
            throw ComponentError(KeyAlreadyPresent,
                                 QStringLiteral("This key is already associated with an element of this collection"));
        fileKey.clear();
    }
    // Worked out before either list changes, so a bad Before or After throws while the two are
    // still in step.
    const qsizetype position = pvInsertPosition(Before, After);
    m_cItems.insert(position, button);
    m_cKeys.insert(position, fileKey);

    // Done after the insertion, so the group is already in the list when the control hears of the
    // selection. Loading comes through here too, so the first loaded group is selected as well.
    if (m_cItems.size() == 1 && m_eClass == ucsBtnClassGroup)
        button->setSelected(true);
    // The repaints requested by the setters came before the button was in the list; this one comes
    // after.
    pvRefreshControl();
    return button;
}

void cButtons::Remove(const QVariant &IdxOrKey)
{
    BrenlowError::guarded(ButtonsModule, "Remove", [&] {
        const cButtonPtr button = Item(IdxOrKey);
        // Index and control are read while the button still has its parent; once that link is cut,
        // Index gives 0 and Control can no longer walk up to the root.
        const qint32 index = button->Index();
        ctxBrenlow *const control = button->Control();

        // The nested buttons go while this button is still attached. Their own parent links still
        // lead through it to the control, so a selected item among them is deselected as it is
        // removed.
        if (const cButtonsPtr items = button->Items()) {
            items->setParent(nullptr);
            items->Clear();
            button->releaseItems();
        }
        button->setParent(nullptr);
        const qsizetype position = pvPosition(IdxOrKey);
        m_cItems.removeAt(position);
        m_cKeys.removeAt(position);

        if (!control)
            return;
        if (control->SelectedItem() == button)
            control->setSelectedItem(nullptr);
        if (control->SelectedGroup() == button) {
            // The count is taken after the removal. Removing group 2 of 3 leaves two, so the
            // former third, now at 2, is selected; removing group 3 of 3 selects group 2; removing
            // the sole group leaves none selected.
            const cButtonsPtr groups = control->Groups();
            if (groups->Count() >= index)
                control->setSelectedGroup(groups->Item(index));
            else if (groups->Count() > 0)
                control->setSelectedGroup(groups->Item(index - 1));
            else
                control->setSelectedGroup(nullptr);
        }
    });
}

void cButtons::Clear()
{
    BrenlowError::guarded(ButtonsModule, "Clear", [&] {
        // Each round removes the first button, so position 1 stays valid until the list is empty.
        // Using Remove keeps the control's selection in step: it moves on to the next group each
        // time and ends as null.
        while (!m_cItems.isEmpty()) {
            if (const cButtonsPtr items = m_cItems.first()->Items())
                items->Clear();
            Remove(1);
        }
    });
}

bool cButtons::Exists(const QVariant &IdxKeyOrObject) const
{
    try {
        if (IdxKeyOrObject.metaType() == QMetaType::fromType<cButtonPtr>())
            return m_cItems.contains(IdxKeyOrObject.value<cButtonPtr>());
        // Any other QObject pointer is compared by identity; a null one matches nothing, since the
        // list holds no null buttons.
        if (IdxKeyOrObject.metaType().flags() & QMetaType::PointerToQObject) {
            const QObject *object = IdxKeyOrObject.value<QObject *>();
            return std::any_of(m_cItems.cbegin(), m_cItems.cend(),
                               [object](const cButtonPtr &button) { return button.get() == object; });
        }
        return bool(Item(IdxKeyOrObject));
    } catch (...) {
        // Item throws for an unknown key or position, and here that simply means the button is not
        // present.
        return false;
    }
}

QByteArray cButtons::Contents() const
{
    return BrenlowError::guarded(ButtonsModule, "Contents", [&] {
        PropertyBag bag;
        bag.writeProperty(CountName, Count(), qint16(0));
        for (qint32 i = 1; i <= Count(); ++i) {
            const cButton &button = *m_cItems[i - 1];
            bag.writeProperty(named(CaptionName, i), button.Caption(), QString());
            bag.writeProperty(named(TooltipName, i), button.TooltipText(), QString());
            bag.writeProperty(named(ClassName, i), qint32(button.Class()), qint32(0));
            bag.writeProperty(named(LargeIconName, i), QVariant::fromValue(button.LargeIcon()),
                              QVariant::fromValue(OlePicture()));
            bag.writeProperty(named(SmallIconName, i), QVariant::fromValue(button.SmallIcon()),
                              QVariant::fromValue(OlePicture()));
            bag.writeProperty(named(KeyName, i), button.Key(), QString());
            bag.writeProperty(named(TagName, i), button.Tag(), QVariant());
            bag.writeProperty(named(SmallIconName, i), QVariant::fromValue(button.SmallIcon()),
                              QVariant::fromValue(OlePicture()));
            bag.writeProperty(named(LargeIconName, i), QVariant::fromValue(button.LargeIcon()),
                              QVariant::fromValue(OlePicture()));
            bag.writeProperty(named(VisibleName, i), button.Visible(), true);
            // Items, unlike GroupItems, does not make a collection, so saving leaves the tree
            // unchanged. A nested collection is stored as one byte array inside this one, and so
            // on down the tree.
            if (const cButtonsPtr &items = button.Items())
                bag.writeProperty(named(ItemsName, i), items->Contents());
            bag.writeProperty(named(IconsTypeName, i), qint32(button.IconsType()), qint32(0));
        }
        return bag.contents();
    });
}

void cButtons::setContents(const QByteArray &aValue)
{
    BrenlowError::guarded(ButtonsModule, "Contents", [&] {
        PropertyBag bag;
        bag.setContents(aValue);
        // The bag takes the data first, so if that throws, the old buttons are still there. A
        // failure later, in pvLoad, leaves the buttons loaded up to then.
        Clear();
        m_bInSet = true;
        try {
            pvLoad(bag);
        } catch (...) {
            // Without this reset, a failed load would leave the collection's later repaint
            // requests suppressed.
            m_bInSet = false;
            throw;
        }
        m_bInSet = false;
        pvRefreshControl();
    });
}

void cButtons::pvLoad(const PropertyBag &bag)
{
    using namespace VariantConvert;
    const qint32 count = toLongOrRaise(bag.readProperty(CountName, 0));
    for (qint32 i = 1; i <= count; ++i) {
        // A repeated key must not stop the load: setKey can give two buttons the same Key text,
        // and Contents stores that text.
        const cButtonPtr button =
            pvAdd(toTextOrRaise(bag.readProperty(named(CaptionName, i), QString())),
                  pictureOf(bag.readProperty(named(LargeIconName, i))),
                  pictureOf(bag.readProperty(named(SmallIconName, i))),
                  toTextOrRaise(bag.readProperty(named(KeyName, i), QString())), {}, {}, true,
                  RepeatedKey::FileWithoutKey);
        button->setParent(Parent());
        button->setTooltipText(toTextOrRaise(bag.readProperty(named(TooltipName, i), QString())));
        button->setTag(bag.readProperty(named(TagName, i)));
        // The stored class replaces the one pvAdd gave. It has to be set before GroupItems below,
        // which derives the new collection's class from it.
        button->setClass(UcsButtonClassType(toLongOrRaise(bag.readProperty(named(ClassName, i), 0))));
        button->setSmallIcon(pictureOf(bag.readProperty(named(SmallIconName, i))));
        button->setLargeIcon(pictureOf(bag.readProperty(named(LargeIconName, i))));
        button->setVisible(toBoolOrRaise(bag.readProperty(named(VisibleName, i), true)));
        // The type test tells a stored collection from the empty text used as default, so a button
        // saved without one does not get one here.
        if (bag.readProperty(named(ItemsName, i), QString()).metaType().id() == QMetaType::QByteArray)
            button->GroupItems()->setContents(bag.readProperty(named(ItemsName, i)).toByteArray());
        button->setIconsType(UcsIconStyle(toLongOrRaise(bag.readProperty(named(IconsTypeName, i), 0))));
    }
}

void cButtons::pvRefreshControl()
{
    // This holds back the collection's own requests during a load. The buttons' setters still ask
    // the control directly, and each nested collection has a flag of its own.
    if (m_bInSet)
        return;
    const cButtonPtr owner = Parent();
    if (!owner)
        return;
    if (ctxBrenlow *control = owner->Control())
        control->RefreshControl();
}
