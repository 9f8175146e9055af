/*
 * Shows the first selected bar's font in a form and writes a new font to all selected bars on
 * request. SelectionChanged fills the controls under m_bShowing, the controls' signals lead to
 * pvEdited, which sets m_bEdited, and ApplyChanges writes only when that flag is set.
 */
#include "shortcutbar/pages/fonteditor.h"

#include "shortcutbar/control/ctxbrenlow.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>

FontEditor::FontEditor(QWidget *parent)
    : BarEditor(parent)
{
    auto *form = new QFormLayout(this);
    cboFontName = new QFontComboBox(this);
    cboFontName->setObjectName(QStringLiteral("cboFontName"));
    cboFontName->setEditable(true);
    form->addRow(tr("Font:"), cboFontName);
    txtSize = new QDoubleSpinBox(this);
    txtSize->setObjectName(QStringLiteral("txtSize"));
    txtSize->setRange(1, 2048);
    txtSize->setDecimals(2);
    form->addRow(tr("Size:"), txtSize);
    auto makeCheck = [&](const char *name, const QString &text) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(QLatin1String(name));
        form->addRow(QString(), check);
        connect(check, &QCheckBox::clicked, this, &FontEditor::pvEdited);
        return check;
    };
    chkBold = makeCheck("chkBold", tr("Bold"));
    chkItalic = makeCheck("chkItalic", tr("Italic"));
    chkUnderline = makeCheck("chkUnderline", tr("Underline"));
    chkStrikethrough = makeCheck("chkStrikethrough", tr("Strikeout"));
    // These two signals also fire when code sets the value, hence m_bShowing. They are connected
    // after setRange, which lifts the initial 0 to 1 and would otherwise count as an edit.
    connect(cboFontName, &QComboBox::currentTextChanged, this, &FontEditor::pvEdited);
    connect(txtSize, &QDoubleSpinBox::valueChanged, this, &FontEditor::pvEdited);
    setEnabled(false);
}

void FontEditor::SelectionChanged(const QList<ctxBrenlow *> &SelectedControls)
{
    setSelection(SelectedControls);
    m_bEdited = false;
    const QList<ctxBrenlow *> bars = selectedBars();
    setEnabled(!bars.isEmpty());
    if (bars.isEmpty())
        return;
    const OleFontPtr font = bars.first()->Font();
    m_bShowing = true;
    // Sets the text rather than picking an entry, so a font that is not installed still shows its
    // name.
    cboFontName->setEditText(font->name());
    txtSize->setValue(font->size());
    chkBold->setChecked(font->bold());
    chkItalic->setChecked(font->italic());
    chkUnderline->setChecked(font->underline());
    chkStrikethrough->setChecked(font->strikethrough());
    m_bShowing = false;
}

void FontEditor::pvEdited()
{
    if (m_bShowing)
        return;
    m_bEdited = true;
    emit Changed();
}

// All six values are written together, so one edit gives every selected bar the same font. Without
// an edit, bars with differing fonts keep them.
void FontEditor::ApplyChanges()
{
    if (!m_bEdited)
        return;
    const OleFontPtr font = OleFont::create();
    font->setName(cboFontName->currentText());
    font->setSize(txtSize->value());
    font->setBold(chkBold->isChecked());
    font->setItalic(chkItalic->isChecked());
    font->setUnderline(chkUnderline->isChecked());
    font->setStrikethrough(chkStrikethrough->isChecked());
    for (ctxBrenlow *bar : selectedBars())
        bar->setFont(font);
    m_bEdited = false;
}
