/*
 * Builds a form that edits one state format at a time, with a row per property, and holds the
 * edits back until they are applied. SelectionChanged copies the first selected bar's formats into
 * m_aFormats, and pvShowFormat puts the picked copy on screen. Each row is an entry in m_values,
 * whose functions read, write and show one property, so showing and editing run through the same
 * table. A user's change reaches pvEdited, which writes the copy and marks its index in m_edited;
 * ApplyChanges then writes the marked formats to the selected bars.
 */
#include "shortcutbar/pages/ctxformats.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include <optional>

namespace {

// Shown by all three kinds of editor for an undefined value and compared literally in colorOf, so
// what colorText puts out reads back as undefined.
const QString Inherited = QStringLiteral("(inherited)");

// An OLE colour as its editor shows it, "&H" and eight hex digits; undefined as the
// inherited text.
QString colorText(OleColor clrValue)
{
    if (clrValue == cFormatDef::UndefinedColor)
        return Inherited;
    return QStringLiteral("&H%1").arg(clrValue, 8, 16, QLatin1Char('0')).toUpper();
}

// The colour a text names: "&H" or "0x" and hex digits, or plain hex; the inherited text,
// an empty text or -1 is undefined. Nothing for anything else.
std::optional<OleColor> colorOf(QString sText)
{
    sText = sText.trimmed();
    if (sText.isEmpty() || sText == Inherited || sText == QLatin1String("-1"))
        return cFormatDef::UndefinedColor;
    if (sText.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || sText.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        sText = sText.mid(2);
    bool ok = false;
    const qulonglong value = sText.toULongLong(&ok, 16);
    // Parsed in 64 bits so that nine digits such as 100000000 are caught here instead of being cut
    // to 32 bits. A bare prefix leaves an empty text, which fails the parse.
    if (!ok || value > 0xFFFFFFFFu)
        return std::nullopt;
    return OleColor(value);
}

} // namespace

ctxFormats::ctxFormats(QWidget *parent)
    : BarEditor(parent)
{
    // This layout must exist before the add methods run, since they cast layout() to QFormLayout.
    // Rows appear in the order of the calls.
    auto *layout = new QFormLayout(this);
    cboFormat = new QComboBox(this);
    cboFormat->setObjectName(QStringLiteral("cboFormat"));
    for (int i = 0; i < ctxBrenlow::FormatCount; ++i)
        cboFormat->addItem(ctxBrenlow::FormatPropertyName(i));
    layout->addRow(tr("Format:"), cboFormat);

    addChoice("GradientType",
              {{Inherited, ucsGrd_Undefined}, {tr("Solid"), ucsGrdSolid}, {tr("Horizontal"), ucsGrdHorizontal},
               {tr("Vertical"), ucsGrdVertical}, {tr("Blend"), ucsGrdBlend}, {tr("Transparent"), ucsGrdTransparent}},
              [](cFormatDef &f) { return f.BackGradient().GradientType(); },
              [](cFormatDef &f, qint64 v) { f.BackGradient().setGradientType(UcsGradientType(v)); });
    addColor("BackColor", [](cFormatDef &f) { return f.BackGradient().Color(); },
             [](cFormatDef &f, OleColor v) { f.BackGradient().setColor(v); });
    addColor("SecondColor", [](cFormatDef &f) { return f.BackGradient().SecondColor(); },
             [](cFormatDef &f, OleColor v) { f.BackGradient().setSecondColor(v); });
    addChoice("Border",
              {{Inherited, ucsFbd_Undefined}, {tr("None"), ucsFbdNone}, {tr("Fixed"), ucsFbdFixed},
               {tr("Single 3D"), ucsFbdSingle3D}, {tr("Double 3D"), ucsFbdDouble3D}},
              [](cFormatDef &f) { return f.Border(); },
              [](cFormatDef &f, qint64 v) { f.setBorder(UcsFormatBorderStyle(v)); });
    addColor("BorderColor", [](cFormatDef &f) { return f.BorderColor(); },
             [](cFormatDef &f, OleColor v) { f.setBorderColor(v); });
    addChoice("BorderSunken", {{Inherited, ucsTri_Undefined}, {tr("No"), ucsTriFalse}, {tr("Yes"), ucsTriTrue}},
              [](cFormatDef &f) { return f.BorderSunken(); },
              [](cFormatDef &f, qint64 v) { f.setBorderSunken(UcsTriState(v)); });
    addColor("ForeColor", [](cFormatDef &f) { return f.ForeColor(); },
             [](cFormatDef &f, OleColor v) { f.setForeColor(v); });
    addChoice("HorAlignment",
              {{Inherited, ucsFha_Undefined}, {tr("Left"), ucsFhaLeft}, {tr("Centre"), ucsFhaCenter},
               {tr("Right"), ucsFhaRight}},
              [](cFormatDef &f) { return f.HorAlignment(); },
              [](cFormatDef &f, qint64 v) { f.setHorAlignment(UcsFormatHorAlignmentStyle(v)); });
    addChoice("VertAlignment",
              {{Inherited, ucsFva_Undefined}, {tr("Top"), ucsFvaTop}, {tr("Middle"), ucsFvaMiddle},
               {tr("Bottom"), ucsFvaBottom}},
              [](cFormatDef &f) { return f.VertAlignment(); },
              [](cFormatDef &f, qint64 v) { f.setVertAlignment(UcsFormatVertAlignmentStyle(v)); });
    addNumber("OffsetX", -128, 128, [](cFormatDef &f) { return f.OffsetX(); },
              [](cFormatDef &f, qint64 v) { f.setOffsetX(qint32(v)); });
    addNumber("OffsetY", -128, 128, [](cFormatDef &f) { return f.OffsetY(); },
              [](cFormatDef &f, qint64 v) { f.setOffsetY(qint32(v)); });
    addNumber("Padding", 0, 128, [](cFormatDef &f) { return f.Padding(); },
              [](cFormatDef &f, qint64 v) { f.setPadding(qint32(v)); });

    // Connected once the list is filled, so that filling it does not call pvShowFormat. The page
    // stays disabled until SelectionChanged finds a bar.
    connect(cboFormat, &QComboBox::currentIndexChanged, this, &ctxFormats::pvShowFormat);
    setEnabled(false);
}

// Adds a drop-down row. Each choice keeps its stored value as item data, so the order and wording
// of the choices can change without touching what is written.
void ctxFormats::addChoice(const char *property, const QList<QPair<QString, qint64>> &choices,
                           std::function<qint64(cFormatDef &)> get, std::function<void(cFormatDef &, qint64)> set)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(property));
    for (const auto &[text, value] : choices)
        combo->addItem(text, value);
    static_cast<QFormLayout *>(layout())->addRow(QLatin1String(property) + QLatin1Char(':'), combo);
    m_values.push_back({combo, std::move(get), std::move(set), [combo](qint64 v) {
                            combo->setCurrentIndex(combo->findData(v));
                        }});
    // The handler keeps the index, not a reference: m_values grows as later rows are added and may
    // move its elements.
    const std::size_t index = m_values.size() - 1;
    connect(combo, &QComboBox::activated, this,
            [this, combo, index] { pvEdited(m_values[index], combo->currentData().toLongLong()); });
}

void ctxFormats::addNumber(const char *property, int lMin, int lMax, std::function<qint64(cFormatDef &)> get,
                           std::function<void(cFormatDef &, qint64)> set)
{
    // The value below the range stands for undefined.
    auto *spin = new QSpinBox(this);
    spin->setObjectName(QLatin1String(property));
    // For Padding, with lMin 0 and lMax 128, the box runs from -1 to 128; Qt shows the special
    // text at the minimum, here -1.
    spin->setRange(lMin - 1, lMax);
    spin->setSpecialValueText(Inherited);
    static_cast<QFormLayout *>(layout())->addRow(QLatin1String(property) + QLatin1Char(':'), spin);
    m_values.push_back({spin, std::move(get), std::move(set), [spin](qint64 v) {
                            spin->setValue(v == cFormatDef::UndefinedLong ? spin->minimum() : int(v));
                        }});
    const std::size_t index = m_values.size() - 1;
    // valueChanged also fires when pvShowFormat sets the value; m_bShowing keeps that from
    // counting as an edit.
    connect(spin, &QSpinBox::valueChanged, this, [this, spin, index](int v) {
        pvEdited(m_values[index], v == spin->minimum() ? cFormatDef::UndefinedLong : v);
    });
}

void ctxFormats::addColor(const char *property, std::function<OleColor(cFormatDef &)> get,
                          std::function<void(cFormatDef &, OleColor)> set)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(property));
    static_cast<QFormLayout *>(layout())->addRow(QLatin1String(property) + QLatin1Char(':'), edit);
    // Wraps the colour functions in qint64 ones so that colours fit the same Value type as the
    // other rows.
    m_values.push_back({edit, [get](cFormatDef &f) { return qint64(get(f)); },
                        [set](cFormatDef &f, qint64 v) { set(f, OleColor(v)); },
                        [edit](qint64 v) { edit->setText(colorText(OleColor(v))); }});
    const std::size_t index = m_values.size() - 1;
    // Each keystroke that leaves a readable text is stored at once: typing &H12 stores 1, then 18.
    // textEdited is not raised by setText, so showing a colour does not come back here.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, index](const QString &sText) {
        // A text that names no colour changes nothing until it does.
        if (const auto clr = colorOf(sText))
            pvEdited(m_values[index], *clr);
    });
}

// Starts afresh from the new selection: edits not yet applied are dropped along with their marks.
// An empty selection just disables the page.
void ctxFormats::SelectionChanged(const QList<ctxBrenlow *> &SelectedControls)
{
    setSelection(SelectedControls);
    m_edited.clear();
    const QList<ctxBrenlow *> bars = selectedBars();
    setEnabled(!bars.isEmpty());
    if (bars.isEmpty())
        return;
    for (int i = 0; i < ctxBrenlow::FormatCount; ++i) {
        m_aFormats[std::size_t(i)] = std::make_shared<cFormatDef>();
        m_aFormats[std::size_t(i)]->setContents(bars.first()->FormatAt(i)->Contents());
    }
    pvShowFormat();
}

void ctxFormats::pvShowFormat()
{
    // currentIndex is -1 when nothing is picked; max turns that into format 0. The copy is null
    // until a bar has been selected.
    const cFormatDefPtr &oFormat = m_aFormats[std::size_t(std::max(cboFormat->currentIndex(), 0))];
    if (!oFormat)
        return;
    m_bShowing = true;
    for (const Value &value : m_values)
        value.show(value.get(*oFormat));
    m_bShowing = false;
}

void ctxFormats::pvEdited(const Value &value, qint64 lValue)
{
    const int index = cboFormat->currentIndex();
    // Drops signals raised by showing, and edits made with no format picked or before a copy
    // exists.
    if (m_bShowing || index < 0 || !m_aFormats[std::size_t(index)])
        return;
    value.set(*m_aFormats[std::size_t(index)], lValue);
    m_edited.insert(index);
    emit Changed();
}

// An edited format is written whole, so the other selected bars also take its unedited values from
// the first bar's copy; formats not in m_edited keep what each bar had. Clearing the set makes a
// second call without new edits write nothing.
void ctxFormats::ApplyChanges()
{
    for (ctxBrenlow *bar : selectedBars())
        for (const int index : m_edited)
            bar->FormatAt(index)->setContents(m_aFormats[std::size_t(index)]->Contents());
    m_edited.clear();
}
