/*
 * Passes ShowTemplate on to one installed callable, kept in a function-local static so that it
 * exists however early setEditor runs.
 */
#include "program/wizard/templateeditor.h"

namespace TemplateEditor {

namespace {
Editor &installedTemplateEditor()
{
    static Editor editor;
    return editor;
}
} // namespace

void ShowTemplate(const QString &sName, bool bNew)
{
    if (installedTemplateEditor())
        installedTemplateEditor()(sName, bNew);
}

void setEditor(Editor editor)
{
    installedTemplateEditor() = std::move(editor);
}

} // namespace TemplateEditor
