/*
 * Edits the mask colour through three spin boxes and a swatch. SelectionChanged loads the first
 * bar's colour, edits set m_bEdited and raise Changed, and ApplyChanges writes the combined colour
 * to the selected bars. m_bShowing tells loading apart from editing, since both arrive through the
 * same valueChanged signal.
 */
#include "shortcutbar/pages/coloreditor.h"

#include "shortcutbar/control/ctxbrenlow.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QSpinBox>

ColorEditor::ColorEditor(QWidget *parent)
    : BarEditor(parent)
{
    auto *form = new QFormLayout(this);
    form->addRow(new QLabel(QStringLiteral("MaskColor"), this));
    auto makeSpin = [&](const char *name, const QString &label) {
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(name));
        spin->setRange(0, 255);
        form->addRow(label, spin);
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            // The swatch follows loaded values too, so it is updated before the loading test.
            pvShowSwatch();
            if (m_bShowing)
                return;
            m_bEdited = true;
            emit Changed();
        });
        return spin;
    };
    txtRed = makeSpin("txtRed", tr("Red:"));
    txtGreen = makeSpin("txtGreen", tr("Green:"));
    txtBlue = makeSpin("txtBlue", tr("Blue:"));
    picSwatch = new QFrame(this);
    picSwatch->setObjectName(QStringLiteral("picSwatch"));
    picSwatch->setFixedSize(48, 24);
    picSwatch->setFrameShape(QFrame::Box);
    picSwatch->setAutoFillBackground(true);
    form->addRow(tr("Colour:"), picSwatch);
    // The editor stays disabled until a selection with at least one bar arrives.
    setEnabled(false);
}

OleColor ColorEditor::pvColor() const
{
    // Red sits in the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023.
    return OleColor(txtRed->value()) | OleColor(txtGreen->value()) << 8 | OleColor(txtBlue->value()) << 16;
}

void ColorEditor::pvShowSwatch()
{
    QPalette palette = picSwatch->palette();
    palette.setColor(QPalette::Window, QColor(txtRed->value(), txtGreen->value(), txtBlue->value()));
    picSwatch->setPalette(palette);
}

void ColorEditor::SelectionChanged(const QList<ctxBrenlow *> &SelectedControls)
{
    setSelection(SelectedControls);
    m_bEdited = false;
    const QList<ctxBrenlow *> bars = selectedBars();
    setEnabled(!bars.isEmpty());
    if (bars.isEmpty())
        return;
    // A system colour shows as the colour it stands for now.
    const QColor colour = OleColors::toColor(bars.first()->MaskColor());
    // setValue emits valueChanged at once, so without the flag loading would count as an edit.
    m_bShowing = true;
    txtRed->setValue(colour.red());
    txtGreen->setValue(colour.green());
    txtBlue->setValue(colour.blue());
    m_bShowing = false;
}

void ColorEditor::ApplyChanges()
{
    // Without an edit nothing is written, so a system colour is not replaced by the fixed colour
    // shown for it.
    if (!m_bEdited)
        return;
    // Bars destroyed since the selection was made are left out by selectedBars.
    for (ctxBrenlow *bar : selectedBars())
        bar->setMaskColor(pvColor());
    m_bEdited = false;
}
