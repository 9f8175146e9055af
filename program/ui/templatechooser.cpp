#include "program/ui/templatechooser.h"

#include "listbox/mllistbox.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/apppath.h"
#include "program/run/destinationpaths.h"
#include "program/store/clssort.h"
#include "program/store/modprofile.h"
#include "program/ui/imagelist.h"
#include "program/ui/inputbox.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/wizard/templateeditor.h"

namespace modCommon {

namespace {

QStringList templateFiles(const QString &folder)
{
    return clsSort().FileList(folder, QStringLiteral("*.ZVT"));
}

} // namespace

QString TemplateFolder()
{
    return AppPath::inProgramFolder(QStringLiteral("Configurations/Templates"));
}

int LoadDunmar(MLListBox *Dunmar, const ImageList *imlDunmar)
{
    const QString folder = TemplateFolder();
    QStringList files = templateFiles(folder);
    if (files.isEmpty()) {
        const int answer = MManipulateMsgBox::MessageBox(
            Dunmar->window(), QStringLiteral("No Templates Found.  Do you wish to create a new one?"),
            MsgBoxStyle::YesNo | MsgBoxStyle::Question);
        if (answer != MsgBoxStyle::Yes)
            return 0;
        const QString name = InputBox::ask(Dunmar->window(), QStringLiteral("Please enter the name for the new template"),
                                           QStringLiteral("Template Name"));
        if (name.isEmpty()) {
            Dunmar->ClearList();
            m_Templates = QStringList{QString()};
            return 0;
        }
        TemplateEditor::ShowTemplate(folder + u'/' + name + QStringLiteral(".ZVT"), true);
        files = templateFiles(folder);
        if (files.isEmpty())
            return 0;
    }

    Dunmar->ClearList();
    m_Templates = QStringList{QString()};
    for (const QString &path : files) {
        const QString description =
            modProfile::GetProfileString(QStringLiteral("Template"), QStringLiteral("Description"), path);
        AddDunmarRow(Dunmar, imlDunmar, ReturnFileName(path) + QStringLiteral("\r\n") + description);
        m_Templates.last() = path;
        m_Templates.append(QString());
    }
    Dunmar->setListIndex(0);
    return int(files.size());
}

void AddDunmarRow(MLListBox *Dunmar, const ImageList *imlDunmar, const QString &sString)
{
    Dunmar->AddItem(sString, QVariant(), imlDunmar->picture(0), imlDunmar->picture(1));
}

} // namespace modCommon
