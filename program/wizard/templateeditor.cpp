#include "program/wizard/templateeditor.h"

namespace TemplateEditor {

namespace {
Editor &installed()
{
    static Editor editor;
    return editor;
}
} // namespace

void ShowTemplate(const QString &sName, bool bNew)
{
    if (installed())
        installed()(sName, bNew);
}

void setEditor(Editor editor)
{
    installed() = std::move(editor);
}

} // namespace TemplateEditor
