#pragma once

#include <QString>
#include <functional>

// Opens the template editor modally on a template file and returns when it closes.
// The editor window installs itself here; tests install an editor of their own.
namespace TemplateEditor {

using Editor = std::function<void(const QString &sName, bool bNew)>;

// Opens sName (a full path; as a new template when bNew). Nothing happens while no
// editor is installed.
void ShowTemplate(const QString &sName, bool bNew);

// Installs the editor; an empty one removes it.
void setEditor(Editor editor);

} // namespace TemplateEditor
