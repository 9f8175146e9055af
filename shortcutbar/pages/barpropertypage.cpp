/*
 * Connects a property page to the editor it hosts. Selections and apply requests go down to the
 * editor, and its Changed signal comes back up as the page's changed flag. Both calls down run
 * inside BrenlowError::guarded under the page's module name. The concrete pages differ in caption,
 * module name and editor factory.
 */
#include "shortcutbar/pages/barpropertypage.h"

#include "shortcutbar/control/ctxbrenlow_p.h"
#include "shortcutbar/pages/coloreditor.h"
#include "shortcutbar/pages/ctxformats.h"
#include "shortcutbar/pages/ctxgroups.h"
#include "shortcutbar/pages/fonteditor.h"

#include <QVBoxLayout>

BarPropertyPage::BarPropertyPage(const QString &sCaption, const char *module, EditorFactory createEditor,
                                 QWidget *parent)
    : QWidget(parent)
    , m_sCaption(sCaption)
    , m_module(module)
    , m_createEditor(std::move(createEditor))
{
    setWindowTitle(sCaption);
    // With 15 twips per pixel the page measures 438 by 304 pixels. BarPropertySheet takes this
    // size as the page's minimum.
    resize(WidthTwips / BrenlowControl::TwipsPerPixel, HeightTwips / BrenlowControl::TwipsPerPixel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void BarPropertyPage::setChanged(bool bValue)
{
    // Editors raise Changed at every edit, but listeners hear of the first one after a reset.
    if (m_bChanged == bValue)
        return;
    m_bChanged = bValue;
    emit ChangedChanged(bValue);
}

void BarPropertyPage::SelectionChanged(const QList<ctxBrenlow *> &SelectedControls)
{
    BrenlowError::guarded(m_module, "PropertyPage_SelectionChanged", [&] {
        if (!m_oControl) {
            BarEditor *oEditor = m_createEditor(this);
            oEditor->setObjectName(QStringLiteral("Control"));
            layout()->addWidget(oEditor);
            oEditor->show();
            // The connection exists before the editor loads its first values, so an editor must
            // hold back Changed while loading or the page starts out changed.
            connect(oEditor, &BarEditor::Changed, this, [this] { setChanged(true); });
            m_oControl = oEditor;
        }
        m_oControl->SelectionChanged(SelectedControls);
    });
}

void BarPropertyPage::ApplyChanges()
{
    BrenlowError::guarded(m_module, "PropertyPage_ApplyChanges", [&] {
        // The changed flag stays set here; the caller resets it, as BarPropertySheet::pvApply
        // does.
        if (m_oControl)
            m_oControl->ApplyChanges();
    });
}

pagFormats::pagFormats(QWidget *parent)
    : BarPropertyPage(QStringLiteral("Formats"), "pagFormats", [](QWidget *page) { return new ctxFormats(page); },
                      parent)
{
}

pagGroups::pagGroups(QWidget *parent)
    : BarPropertyPage(QStringLiteral("Buttons"), "pagGroups", [](QWidget *page) { return new ctxGroups(page); },
                      parent)
{
}

StandardFont::StandardFont(QWidget *parent)
    : BarPropertyPage(QStringLiteral("Font"), "StandardFont", [](QWidget *page) { return new FontEditor(page); },
                      parent)
{
}

StandardColor::StandardColor(QWidget *parent)
    : BarPropertyPage(QStringLiteral("Color"), "StandardColor", [](QWidget *page) { return new ColorEditor(page); },
                      parent)
{
}
