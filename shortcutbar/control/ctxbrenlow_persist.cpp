/*
 * Gives a new control its starting values and moves its settings in and out of a property bag. The
 * format keys, the defaults table and the array of default formats share one index, so row i must
 * mean the same format in all three. Reading applies the font first, then the formats, then the
 * remaining settings. Writing hands the bag each value with its default, except for the groups,
 * which are written without one.
 */
#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/control/ctxbrenlow_p.h"

#include "platform/ole/propertybag.h"
#include "platform/ole/variantconvert.h"

using namespace BrenlowControl;

namespace {

// The format properties, which are also their bag keys, in the order of the defaults table.
constexpr std::array<const char *, ctxBrenlow::FormatCount> FormatKeys{
    "FormatControl",          "FormatGroup",          "FormatGroupHover",        "FormatGroupPressed",
    "FormatGroupSelected",    "FormatItem",           "FormatItemLargeIcons",    "FormatItemHover",
    "FormatItemPressed",      "FormatItemSelected",   "FormatSmallIcon",         "FormatSmallIconHover",
    "FormatSmallIconPressed", "FormatSmallIconSelected", "FormatLargeIcon",      "FormatLargeIconHover",
    "FormatLargeIconPressed", "FormatLargeIconSelected",
};

// These defaults serve new controls, reading and writing alike. Both sides of the bag must agree
// on them: a setting left out under one default would come back as another.
constexpr OleColor DefaultMaskColor = 0xFF00FF;
constexpr qint32 DefaultAnimationSteps = 5;
constexpr qint32 DefaultOleDragMode = ucsOleDragManual;
constexpr qint32 DefaultOleDropMode = ucsOleDropManual;
constexpr qint32 DefaultScrollItemsCount = 2;

QString key(const char *name)
{
    return QLatin1String(name);
}

// The stored button tree: bytes as they are; a text (the empty default) as its characters'
// bytes, which only an empty text makes a valid tree of.
QByteArray treeBytes(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString();
        // The size is counted in bytes, two for each UTF-16 unit: a text of 3 units gives 6 bytes
        // and an empty one gives none.
        return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
    }
    return VariantConvert::toBytesOrRaise(value);
}

} // namespace

// The index counts from 0 and is checked by at, which throws std::out_of_range; a negative index
// turns into a huge unsigned one and fails the same way.
QString ctxBrenlow::FormatPropertyName(int index)
{
    return QLatin1String(FormatKeys.at(std::size_t(index)));
}

// The control format is fetched through its property, which also hands it the control font; the
// other formats come straight from their members.
cFormatDefPtr ctxBrenlow::FormatAt(int index)
{
    const FormatField field = pvFormatDefaults().at(std::size_t(index)).live;
    return field == &ctxBrenlow::m_oFmtContrl ? FormatControl() : this->*field;
}

// Each step stands alone: one that fails is passed over and the later ones still run, so a new
// control gets as many of its defaults as possible.
void ctxBrenlow::InitProperties()
{
    skipFailure([&] { Groups()->Add(QStringLiteral("Button Group"), {}, {}, {}, {}, {}, true); });
    skipFailure([&] { pvGetMeasures(); });
    skipFailure([&] { setMaskColor(DefaultMaskColor); });
    skipFailure([&] { setAnimationSteps(DefaultAnimationSteps); });
    skipFailure([&] { setOleDragMode(UcsOleDragModeEnum(DefaultOleDragMode)); });
    skipFailure([&] { setOleDropMode(DefaultOleDropMode); });
    skipFailure([&] { setScrollItemsCount(DefaultScrollItemsCount); });
    skipFailure([&] { pvCreateTooltipWindow(); });
}

// The first value that cannot be converted stops the reading; settings applied before it stay
// applied.
void ctxBrenlow::ReadProperties(const PropertyBag &PropBag)
{
    BrenlowError::guarded(Module, "UserControl_ReadProperties", [&] {
        const auto oFont = PropBag.readProperty(key("Font"), QVariant::fromValue(DEF_FONT())).value<OleFontPtr>();
        if (!oFont)
            throw VariantConvert::conversionError(false);
        setFont(oFont);

        const auto &table = pvFormatDefaults();
        for (std::size_t i = 0; i < table.size(); ++i) {
            // The live format is its state's default object: a missing key keeps its values.
            const cFormatDefPtr oDefault = (this->*table[i].member)();
            const QVariant value = PropBag.readProperty(key(FormatKeys[i]), oDefault->Contents());
            FormatAt(int(i))->setContents(VariantConvert::toBytesOrRaise(value));
        }

        const auto clrMask = VariantConvert::toBits(PropBag.readProperty(key("MaskColor"), DefaultMaskColor));
        if (!clrMask)
            throw VariantConvert::conversionError(false);
        setMaskColor(*clrMask);
        Groups()->setContents(treeBytes(PropBag.readProperty(key("Groups"), QString())));
        setAnimationSteps(
            VariantConvert::toLongOrRaise(PropBag.readProperty(key("AnimationSteps"), DefaultAnimationSteps)));
        setOleDragMode(UcsOleDragModeEnum(
            VariantConvert::toLongOrRaise(PropBag.readProperty(key("OleDragMode"), DefaultOleDragMode))));
        setOleDropMode(VariantConvert::toLongOrRaise(PropBag.readProperty(key("OleDropMode"), DefaultOleDropMode)));
        setScrollItemsCount(
            VariantConvert::toLongOrRaise(PropBag.readProperty(key("ScrollItemsCount"), DefaultScrollItemsCount)));
    });
    // A tooltip window that cannot be created does not make the reading fail.
    skipFailure([&] { pvCreateTooltipWindow(); });
}

void ctxBrenlow::WriteProperties(PropertyBag &PropBag) const
{
    BrenlowError::guarded(Module, "UserControl_WriteProperties", [&] {
        PropBag.writeProperty(key("Font"), QVariant::fromValue(m_oFont), QVariant::fromValue(DEF_FONT()));
        // Reading the control format hands it the control font, as its property does.
        m_oFmtContrl->setParentFont(m_oFont);
        const auto &table = pvFormatDefaults();
        for (std::size_t i = 0; i < table.size(); ++i) {
            // The array supplies the default handed to the bag, while the live format supplies the
            // value. A missing default raises an error with the row's name, when the rows before
            // it have already been written.
            const cFormatDefPtr &oDefault = m_aDefFormats[i];
            if (!oDefault)
                BrenlowError::raiseObjectNotSet(Module, table[i].name);
            PropBag.writeProperty(key(FormatKeys[i]), (this->*table[i].live)->Contents(), oDefault->Contents());
        }
        PropBag.writeProperty(key("MaskColor"), m_clrMask, DefaultMaskColor);
        PropBag.writeProperty(key("Groups"), m_oTop->GroupItems()->Contents());
        PropBag.writeProperty(key("AnimationSteps"), m_lAnimationSteps, DefaultAnimationSteps);
        PropBag.writeProperty(key("OleDragMode"), qint32(m_eOleDragMode), DefaultOleDragMode);
        PropBag.writeProperty(key("OleDropMode"), qint32(m_iOleDropMode), DefaultOleDropMode);
        PropBag.writeProperty(key("ScrollItemsCount"), m_lScrollItemsCount, DefaultScrollItemsCount);
    });
}
