/*
 * Presents a list of multi-line items with pictures by wrapping an InnerListBox and letting an
 * MLItemDelegate measure and draw the entries. Methods that take an item's index reach the entry
 * through itemAt, which throws on a bad one, while the value and pictures live in the entry's
 * mdlItemData record. Heights are stored as size hints and change only through measure or
 * setItemHeight. Property fields are read by the delegate when it measures or paints, so a setter
 * has to trigger whatever repaint or layout it needs. Design mode shows one preview item.
 */
#include "listbox/mllistbox.h"

#include "listbox/innerlistbox.h"
#include "listbox/mlitemdata.h"
#include "listbox/mlitemdelegate.h"
#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"
#include "platform/ole/propertybag.h"
#include "platform/ole/variantconvert.h"

#include <QApplication>
#include <QListWidgetItem>

#include <limits>

namespace {

const QString Project = QStringLiteral("Dunmar");
const QString Module = QStringLiteral("MLListBox");

// Error numbers of unexpected failures.
constexpr long ObjectNotSet = 91;

// The control's own picture, shown with the preview item in a designer: a red ball.
const char *const RedBall[] = {
    "10 10 4 1",
    "  c None",
    ". c #800000",
    "X c #FF0000",
    "o c #FFFFFF",
    "   ....   ",
    "  .XXXX.  ",
    " .XooXXX. ",
    ".XooXXXXX.",
    ".XoXXXXXX.",
    ".XXXXXXXX.",
    ".XXXXXXXX.",
    " .XXXXXX. ",
    "  .XXXX.  ",
    "   ....   ",
};

ComponentError invalidIndex()
{
    return ComponentError(MLListBox::InvalidIndex, QStringLiteral("Invalid property array index"),
                          Project + u'.' + Module);
}

// Formats one argument for an error report, for example "Index = 5".
QString argument(const char *name, const QVariant &value)
{
    return QStringLiteral("%1 = %2").arg(QLatin1String(name), value.toString());
}

} // namespace

// The key signals are chained signal to signal, so the references reach the control's own
// listeners and their changes travel back to the inner list.
MLListBox::MLListBox(QWidget *parent, Mode mode)
    : QWidget(parent)
    , m_Mode(mode)
    , m_LB(new InnerListBox(this))
{
    m_Delegate = new MLItemDelegate(*this, *m_LB);
    m_LB->setItemDelegate(m_Delegate);
    setFocusProxy(m_LB);
    connect(m_LB, &InnerListBox::userSelectionChanged, this, &MLListBox::Click);
    connect(m_LB, &QListWidget::itemDoubleClicked, this, &MLListBox::DblClick);
    connect(m_LB, &InnerListBox::keyDown, this, &MLListBox::KeyDown);
    connect(m_LB, &InnerListBox::keyPress, this, &MLListBox::KeyPress);
    connect(m_LB, &InnerListBox::keyUp, this, &MLListBox::KeyUp);
    connect(m_LB, &InnerListBox::scrolled, this, &MLListBox::Scroll);
    connect(m_LB, &InnerListBox::rightButtonReleased, this, &MLListBox::RButtonUp);
    // The fields come first, because pvCreateListBox reads the colour and font from them.
    setDefaults();
    pvCreateListBox();
}

// The inner list is a child widget and the delegate a child of that list, so Qt's parent ownership
// deletes both.
MLListBox::~MLListBox() = default;

// Serves as the default for the Font property, so that default depends on the parent widget, or on
// the application when there is none.
OleFontPtr MLListBox::ambientFont() const
{
    return OleFont::fromQFont(parentWidget() ? parentWidget()->font() : QApplication::font());
}

void MLListBox::setDefaults()
{
    m_BackColor = DefaultBackColor;
    applyFont(ambientFont());
    m_ForeColor = DefaultForeColor;
    m_Alignment = LeftJustify;
    m_WordWrap = true;
    m_Padding = 0;
    m_ShowBar = true;
}

// Applies the current fields to the inner list and can run again after they are reloaded. In
// design mode it empties the list first, so a second run does not add a second preview item;
// otherwise the items are left alone.
void MLListBox::pvCreateListBox()
{
    m_LB->setGeometry(rect());
    applyBackColor();
    m_Font_FontChanged();
    if (!userMode()) {
        ClearList();
        AddItem(QStringLiteral("Control Name:\r\n") + objectName(), QVariant(),
                OlePicture::fromIcon(QImage(RedBall)));
    }
}

// Items

short MLListBox::AddItem(const QString &Text, const QVariant &Index, const OlePicture &Image,
                         const OlePicture &SelectedImage)
{
    const char *procedure = "AddItem";
    int row = m_LB->count();
    // An invalid variant, an empty string and -1 all mean "append". With three items, 1 inserts
    // before the second, 3 appends as well, and 4 or -2 is refused.
    const bool insert = Index.isValid() && !(Index.metaType().id() == QMetaType::QString && Index.toString().isEmpty());
    if (insert) {
        bool overflow = false;
        const auto index = VariantConvert::toLong(Index, &overflow);
        if (!index)
            raiseConversionError(procedure, overflow, {argument("Text", Text), argument("Index", Index)});
        if (*index != -1)
            row = *index;
    }
    // The range is checked before the entry is created, so a refused index leaves the list
    // unchanged.
    if (row < 0 || row > m_LB->count())
        throw invalidIndex();

    auto *item = new QListWidgetItem(Text);
    m_LB->insertItem(row, item);
    // The first measurement uses the text alone, since the record that holds the picture does not
    // exist yet; it is repeated below when there is a picture.
    measure(*item, false);
    if (row > std::numeric_limits<short>::max())
        raiseConversionError(procedure, true, {argument("Text", Text)});
    mdlItemData::pCreateItemData(*item, 0, Image, SelectedImage);
    if (!Image.isNull())
        measure(*item, true);
    return short(row);
}

qint32 MLListBox::ItemData(short Index) const
{
    return mdlItemData::pGetItemDataData(itemAt(Index));
}

void MLListBox::setItemData(short Index, qint32 value)
{
    mdlItemData::pSetItemDataData(itemAt(Index), value);
}

QString MLListBox::List(short Index) const
{
    return itemAt(Index).text();
}

void MLListBox::setList(short Index, const QString &Text)
{
    // An index one past the last item appends. Such an entry gets no record, so its value reads as
    // 0 and setItemData and setPicture store nothing in it.
    if (Index == m_LB->count()) {
        auto *item = new QListWidgetItem(Text);
        m_LB->addItem(item);
        measure(*item, false);
        return;
    }
    // The new text is measured as a new entry is, without the item's picture.
    QListWidgetItem &item = itemAt(Index);
    item.setText(Text);
    measure(item, false);
}

int MLListBox::ListCount() const
{
    return m_LB->count();
}

// Gives the row as text, "-1" when nothing is selected.
QString MLListBox::ListIndex() const
{
    return QString::number(m_LB->selectedRow());
}

// Only a value that cannot be converted is an error. A number outside the list, such as -1, clears
// the selection. Click is not emitted, since the change does not pass through the inner list's
// input handling.
void MLListBox::setListIndex(const QString &sIndex)
{
    bool overflow = false;
    const auto index = VariantConvert::toLong(sIndex, &overflow);
    if (!index)
        raiseConversionError("ListIndex", overflow, {argument("sIndex", sIndex)});
    m_LB->selectRow(*index);
}

void MLListBox::setListIndex(int index)
{
    setListIndex(QString::number(index));
}

OlePicture MLListBox::Picture(int Index) const
{
    return mdlItemData::pGetItemDataImage(itemAt(Index), mdlItemData::Image);
}

void MLListBox::setPicture(int Index, const OlePicture &picture)
{
    QListWidgetItem &item = itemAt(Index);
    mdlItemData::pSetItemDataImage(item, picture, mdlItemData::Image);
    // Measuring replaces any height that was set with setItemHeight.
    measure(item, true);
}

// Returns the ordinary picture when the item has no selected picture of its own.
OlePicture MLListBox::SelectedPicture(int Index) const
{
    return mdlItemData::pGetItemDataImage(itemAt(Index), mdlItemData::SelectedImage);
}

void MLListBox::setSelectedPicture(int Index, const OlePicture &picture)
{
    QListWidgetItem &item = itemAt(Index);
    mdlItemData::pSetItemDataImage(item, picture, mdlItemData::SelectedImage);
    // The height still comes from the ordinary picture; the size of the selected one does not
    // enter into it.
    measure(item, true);
}

void MLListBox::RemoveItem(int Index)
{
    // Deleting a QListWidgetItem also takes it out of its list, and the rows after it move up by
    // one.
    delete &itemAt(Index);
}

void MLListBox::ClearList()
{
    m_LB->clear();
}

qint32 MLListBox::ItemHeight(short Index) const
{
    return itemAt(Index).sizeHint().height();
}

// The height holds until the item is next measured, for instance by setList or setPicture. A
// negative height raises the same error as a bad index.
void MLListBox::setItemHeight(short Index, qint32 New_Height)
{
    QListWidgetItem &item = itemAt(Index);
    if (New_Height < 0)
        throw invalidIndex();
    item.setSizeHint(QSize(width(), New_Height));
    m_LB->relayout();
}

// Turns the null that QListWidget returns for a row outside the list into an InvalidIndex error,
// so callers can use the reference unchecked. The reference is good only until the item is
// removed.
QListWidgetItem &MLListBox::itemAt(int index) const
{
    QListWidgetItem *item = m_LB->item(index);
    if (!item)
        throw invalidIndex();
    return *item;
}

// With text 26 pixels high, padding 2 and the bar shown, the height is 26 + 10 + 4 = 40; counting
// a picture 32 pixels high makes it 32 + 10 + 4 = 46. Only the height matters for layout, as the
// delegate takes the width from the viewport.
void MLListBox::measure(QListWidgetItem &item, bool withPicture)
{
    item.setSizeHint(QSize(width(), m_Delegate->pvItemHeight(item, withPicture)));
    m_LB->relayout();
}

// Properties

void MLListBox::setBackColor(OleColor color)
{
    m_BackColor = color;
    emit PropertyChanged(QStringLiteral("BackColor"));
    applyBackColor();
    pvCollapseAndRestore();
}

void MLListBox::applyBackColor()
{
    // The list's own background, below and between the items.
    QPalette palette = m_LB->palette();
    // The colour is resolved against the control's palette, as the delegate does for the items, so
    // both backgrounds match.
    palette.setColor(QPalette::Base, OleColors::toColor(m_BackColor, this->palette()));
    m_LB->setPalette(palette);
}

void MLListBox::setFont(const OleFontPtr &font)
{
    if (!font)
        raiseUnexpected("Font", ObjectNotSet, QStringLiteral("Object variable or With block variable not set"), {});
    applyFont(font);
    emit PropertyChanged(QStringLiteral("Font"));
    // applyFont only listens for later changes, so the new font is put on the list here.
    m_Font_FontChanged();
}

void MLListBox::applyFont(const OleFontPtr &font)
{
    // Without this, changes to the previous font object, which others may still hold, would keep
    // calling this control. The new font is shared rather than copied, so editing it outside
    // updates the list.
    disconnect(m_FontConnection);
    m_Font = font;
    m_FontConnection = connect(m_Font.get(), &OleFont::fontChanged, this, &MLListBox::m_Font_FontChanged);
}

void MLListBox::m_Font_FontChanged()
{
    // The items keep their heights; the list repaints in the new font.
    m_LB->setFont(m_Font->toQFont());
    m_LB->viewport()->update();
}

void MLListBox::setForeColor(OleColor color)
{
    m_ForeColor = color;
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

QWidget *MLListBox::hwnd() const
{
    return m_LB;
}

void MLListBox::setAlignment(qint32 alignment)
{
    m_Alignment = alignment;
    emit PropertyChanged(QStringLiteral("Alignment"));
    // Alignment affects drawing only, not measuring, so a repaint is enough.
    m_LB->viewport()->update();
}

// Called before a setter touches its field, so a refused change has no effect. The properties
// guarded here enter into item heights, which are stored with the items. ReadProperties sets the
// fields directly and is not held back.
void MLListBox::requireDesignMode(const char *property) const
{
    if (userMode())
        throw ComponentError(DesignTimeOnly,
                             QStringLiteral("%1 can be set only at design time").arg(QLatin1String(property)),
                             Project + u'.' + Module);
}

void MLListBox::setWordWrap(bool wordWrap)
{
    requireDesignMode("WordWrap");
    m_WordWrap = wordWrap;
    emit PropertyChanged(QStringLiteral("WordWrap"));
}

void MLListBox::setPadding(qint32 padding)
{
    requireDesignMode("Padding");
    m_Padding = padding;
    emit PropertyChanged(QStringLiteral("Padding"));
    // The preview item is measured anew, from its text alone.
    if (QListWidgetItem *preview = m_LB->item(0))
        measure(*preview, false);
    pvCollapseAndRestore();
}

void MLListBox::setShowBar(bool showBar)
{
    requireDesignMode("ShowBar");
    const bool changed = showBar != m_ShowBar;
    m_ShowBar = showBar;
    emit PropertyChanged(QStringLiteral("ShowBar"));
    // The 10 pixels must equal the delegate's BarStrip. Only a real change adjusts the height:
    // hiding the bar takes 40 to 30, and hiding it again leaves 30.
    if (changed && m_LB->count() > 0)
        setItemHeight(0, ItemHeight(0) + (showBar ? 10 : -10));
    pvCollapseAndRestore();
}

void MLListBox::Refresh()
{
    m_LB->setGeometry(rect());
    m_LB->viewport()->update();
}

// Shrinks the list to nothing, lays it out and lets Refresh restore its size, which makes it place
// its items anew.
void MLListBox::pvCollapseAndRestore()
{
    m_LB->setGeometry(0, 0, 0, 0);
    m_LB->relayout();
    Refresh();
}

void MLListBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the list's geometry follows the control; item heights stay as last measured.
    Refresh();
}

// Persistence

void MLListBox::InitProperties()
{
    setDefaults();
    pvCreateListBox();
}

void MLListBox::ReadProperties(const PropertyBag &PropBag)
{
    // Reads a whole number, taking the default for a missing key and raising a conversion error
    // for a value that is not numeric.
    auto number = [this, &PropBag](const char *key, qint64 defaultValue) {
        const QVariant value = PropBag.readProperty(QLatin1String(key), defaultValue);
        bool ok = false;
        const qint64 result = value.toLongLong(&ok);
        if (!ok)
            raiseConversionError("ReadProperties", false, {argument(key, value)});
        return result;
    };
    // The fields are set without their setters, so no PropertyChanged is emitted; pvCreateListBox
    // applies them at the end.
    m_BackColor = OleColor(number("BackColor", DefaultBackColor));
    const auto font = PropBag.readProperty(QStringLiteral("Font"), QVariant::fromValue(ambientFont())).value<OleFontPtr>();
    if (!font)
        raiseConversionError("ReadProperties", false, {});
    applyFont(font);
    m_ForeColor = OleColor(number("ForeColor", DefaultForeColor));
    m_Alignment = qint32(number("Alignment", LeftJustify));
    // Flags are read as numbers and any value but 0 counts as true, so both 1 and -1 turn wrapping
    // on.
    m_WordWrap = number("WordWrap", true) != 0;
    m_Padding = qint32(number("Padding", 0));
    m_ShowBar = number("ShowBar", true) != 0;
    pvCreateListBox();
}

// The defaults here must match those in ReadProperties, which uses them for keys the bag does not
// hold.
void MLListBox::WriteProperties(PropertyBag &PropBag) const
{
    PropBag.writeProperty(QStringLiteral("BackColor"), m_BackColor, DefaultBackColor);
    PropBag.writeProperty(QStringLiteral("Font"), QVariant::fromValue(m_Font), QVariant::fromValue(ambientFont()));
    PropBag.writeProperty(QStringLiteral("ForeColor"), m_ForeColor, DefaultForeColor);
    PropBag.writeProperty(QStringLiteral("Alignment"), m_Alignment, qint32(LeftJustify));
    PropBag.writeProperty(QStringLiteral("WordWrap"), m_WordWrap, true);
    PropBag.writeProperty(QStringLiteral("Padding"), m_Padding, 0);
    PropBag.writeProperty(QStringLiteral("ShowBar"), m_ShowBar, true);
}

// Adds the library's identity and the current item count to the report. Callers go on to use the
// value they found missing, so this must not return to them.
void MLListBox::raiseUnexpected(const char *procedure, long number, const QString &description,
                                const QStringList &parameters) const
{
    ErrorObject::raiseUnexpected({Project, QLatin1String(dunmarVersion()), Module}, procedure, number, description,
                                 {QStringLiteral("m_LB.ListCount = %1").arg(m_LB->count())}, parameters);
}

void MLListBox::raiseConversionError(const char *procedure, bool overflow, const QStringList &parameters) const
{
    const ComponentError error = VariantConvert::conversionError(overflow);
    raiseUnexpected(procedure, error.number(), error.description(), parameters);
}
