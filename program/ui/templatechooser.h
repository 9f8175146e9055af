#pragma once

#include <QString>
#include <QStringList>

class ImageList;
class MLListBox;

namespace modCommon {

// The templates of the last filled template list: entry k is the full path of row k,
// and one empty entry follows the last row. Kept between fills, whichever window the
// list belongs to.
inline QStringList m_Templates;

// The folder the templates are kept in.
QString TemplateFolder();

// Fills Dunmar with the templates ("*.ZVT" in the template folder, sorted by name
// without regard to case): one row each (AddDunmarRow); selects the first row and
// rebuilds m_Templates. With no template it offers to create one in the template
// editor (a name that is no plain file name is refused with a message) and lists the
// folder again once the editor has closed. Returns the number of templates listed, 0
// when there are none.
int LoadDunmar(MLListBox *Dunmar, const ImageList *imlDunmar);

// Appends a template's row: its name and, on the next line, its description, each shown
// escaped (a name or description others wrote can hold line breaks, direction overrides
// and invisible characters); the first picture of imlDunmar for its normal state and the
// second for its selected state.
void AddDunmarRow(MLListBox *Dunmar, const ImageList *imlDunmar, const QString &name, const QString &description);

// Adds the two row pictures of a template list (normal, selected) to the host's image
// list, at its size.
void AddTemplatePictures(ImageList &imlDunmar);

} // namespace modCommon
