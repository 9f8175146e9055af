/*
 * Fills a list box with the templates in the template folder, each row showing a file name over
 * its description. LoadDunmar lists the folder, offers to create a template when it finds none,
 * lists again, and then builds the rows and m_Templates in step, so that a file's position gives
 * its path. AddTemplatePictures must have filled the image list first, since each row takes
 * pictures 0 and 1 from it.
 */
#include "program/ui/templatechooser.h"

#include "listbox/mllistbox.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/apppath.h"
#include "platform/system/shownname.h"
#include "program/run/destinationpaths.h"
#include "program/store/clssort.h"
#include "program/store/modprofile.h"
#include "program/store/namecheck.h"
#include "program/store/trustedfiles.h"
#include "program/ui/imagelist.h"
#include "program/ui/inputbox.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/wizard/templateeditor.h"

#include <QPainter>
#include <QPixmap>

namespace modCommon {

namespace {

// LoadDunmar lists the folder before and after the editor runs, and both listings pass the same
// filter here.
QStringList templateFiles(const QString &folder)
{
    return TrustedFiles::filtered(clsSort().FileList(folder, QStringLiteral("*.ZVT")), QStringLiteral("The template"));
}

// A template row's picture: a sheet with a folded corner and lines of settings; the
// selected row's sheet is tinted.
QPixmap templatePicture(const QSize &size, bool selected)
{
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every point is a fraction of the size, so the drawing scales: at 32 by 32 the sheet runs
    // from x 4.8 to 27.2 with a fold of 8.96. Pen widths stop at 1, which keeps the lines visible
    // in small pictures.
    const double w = size.width();
    const double h = size.height();
    const double fold = w * 0.28;
    const QPointF sheet[] = {{w * 0.15, h * 0.06}, {w * 0.85 - fold, h * 0.06}, {w * 0.85, h * 0.06 + fold},
                             {w * 0.85, h * 0.94}, {w * 0.15, h * 0.94}};
    painter.setPen(QPen(QColor(60, 60, 90), qMax(1.0, w / 24)));
    painter.setBrush(selected ? QColor(255, 236, 160) : QColor(250, 250, 250));
    painter.drawPolygon(sheet, 5);
    const QPointF corner[] = {{w * 0.85 - fold, h * 0.06}, {w * 0.85 - fold, h * 0.06 + fold}, {w * 0.85, h * 0.06 + fold}};
    painter.setBrush(QColor(200, 200, 215));
    painter.drawPolygon(corner, 3);
    painter.setPen(QPen(selected ? QColor(190, 90, 20) : QColor(40, 90, 170), qMax(1.0, h / 16)));
    for (int line = 0; line < 4; ++line) {
        // The lines stand at 0.45, 0.58, 0.71 and 0.84 of the height, above the sheet's lower edge
        // at 0.94; the second and fourth are shorter.
        const double y = h * (0.45 + 0.13 * line);
        painter.drawLine(QPointF(w * 0.27, y), QPointF(w * (line % 2 ? 0.6 : 0.73), y));
    }
    return picture;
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
        // Declining here, or a name refused below, leaves the list and m_Templates as they were;
        // an empty name clears both.
        if (answer != MsgBoxStyle::Yes)
            return 0;
        const QString name = InputBox::ask(Dunmar->window(), QStringLiteral("Please enter the name for the new template"),
                                           QStringLiteral("Template Name"));
        if (name.isEmpty()) {
            Dunmar->ClearList();
            m_Templates = QStringList{QString()};
            return 0;
        }
        // The name is joined to the template folder: it must name a file inside it.
        if (!NameCheck::IsPlainName(Dunmar->window(), name))
            return 0;
        TemplateEditor::ShowTemplate(folder + u'/' + name + QStringLiteral(".ZVT"), true);
        // The folder is read again rather than the new name added, so a template that was not
        // saved gets no row.
        files = templateFiles(folder);
        if (files.isEmpty())
            return 0;
    }

    Dunmar->ClearList();
    m_Templates = QStringList{QString()};
    for (const QString &path : files) {
        const QString description =
            modProfile::GetProfileString(QStringLiteral("Template"), QStringLiteral("Description"), path);
        AddDunmarRow(Dunmar, imlDunmar, ReturnFileName(path), description);
        // The last entry is the empty one: it takes the path and a new empty one follows, so files
        // A and B give A, B, empty.
        m_Templates.last() = path;
        m_Templates.append(QString());
    }
    Dunmar->setListIndex(0);
    return int(files.size());
}

void AddDunmarRow(MLListBox *Dunmar, const ImageList *imlDunmar, const QString &name, const QString &description)
{
    // The two texts are escaped before they are joined, so the line break between them stays as it
    // is.
    Dunmar->AddItem(ShownName::escaped(name) + QStringLiteral("\r\n") + ShownName::escaped(description), QVariant(), imlDunmar->picture(0), imlDunmar->picture(1));
}

void AddTemplatePictures(ImageList &imlDunmar)
{
    // The order matters: AddDunmarRow takes picture 0 as the plain sheet and picture 1 as the
    // tinted one, so the image list must be empty before this.
    imlDunmar.add(templatePicture(imlDunmar.imageSize(), false));
    imlDunmar.add(templatePicture(imlDunmar.imageSize(), true));
}

} // namespace modCommon
