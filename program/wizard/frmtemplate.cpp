#include "program/wizard/frmtemplate.h"

#include "platform/system/shownname.h"
#include "program/run/modverify.h"
#include "program/settings/optionpages.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/store/programwindows.h"
#include "program/store/runstate.h"
#include "program/store/windowplace.h"
#include "program/ui/designplace.h"
#include "program/ui/infotips.h"
#include "program/ui/modhtmlhelp.h"
#include "program/ui/optionbar.h"
#include "program/ui/screenfit.h"
#include "program/ui/storeddesign.h"
#include "program/ui/weffects.h"
#include "program/wizard/templateeditor.h"
#include "shortcutbar/control/ctxbrenlow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString TemplateWindow = QStringLiteral("frmTemplate");
const QString PlaceValue = QStringLiteral("TemplateWindowPos");
// The inner size of the design, in twips.
constexpr int DesignWidth = 8100;
constexpr int DesignHeight = 5940;

using DesignPlace::placed;

// A control's place in twips.
QRect twipsOf(const QWidget &control)
{
    const QRect r = control.geometry();
    return {Twips::fromPixels(r.x()), Twips::fromPixels(r.y()), Twips::fromPixels(r.width()),
            Twips::fromPixels(r.height())};
}

void placeTwips(QWidget &control, const QRect &twips)
{
    control.setGeometry(DesignPlace::toPixels(twips));
}

// The description: wrapped over the box's lines, but one line of text, since a template
// file holds it as one value. Enter adds nothing and pasted line breaks become blanks.
class DescriptionBox : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n|\u2029"));
        insertPlainText(source->text().replace(lineBreaks, QStringLiteral(" ")));
    }
};

} // namespace

frmTemplate::frmTemplate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint)
{
    // Named first: the pages and the tips find their host by its name.
    setObjectName(TemplateWindow);
    setSizeGripEnabled(true);
    resize(Twips::toPixels(DesignWidth), Twips::toPixels(DesignHeight));
    move(Twips::toPixels(60), Twips::toPixels(345));

    lblDescription = placed(new QLabel(QStringLiteral("Description:"), this), QStringLiteral("lblDescription"),
                            QRect(165, 105, 1335, 345));
    // The design's font, made smaller where this desktop draws the caption wider than its place.
    QFont caption = DesignPlace::font(QStringLiteral("MS Sans Serif"), 12, false);
    while (caption.pointSizeF() > 8 && QFontMetrics(caption).horizontalAdvance(lblDescription->text()) >
                                           lblDescription->width())
        caption.setPointSizeF(caption.pointSizeF() - 0.5);
    lblDescription->setFont(caption);
    txtDescription = placed(new DescriptionBox(this), QStringLiteral("txtDescription"), QRect(1605, 15, 6450, 480));
    txtDescription->setFrameShape(QFrame::NoFrame);
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescription->setTabChangesFocus(true);

    ListBar = new ctxBrenlow(this);
    StoredDesign::load(*ListBar, TemplateWindow, QStringLiteral("ListBar"));
    placed(ListBar, QStringLiteral("ListBar"), QRect(0, 540, 1620, 4875));
    // One of each page the program has, in the store's order.
    for (const QString &name : OptionPage::storeOrder())
        if (OptionPage *page = OptionPages::create(name, this))
            page->hide();

    cmdHelp = placed(new QPushButton(QStringLiteral("Help"), this), QStringLiteral("cmdHelp"),
                     QRect(135, 5535, 1185, 375));
    cmdSave = placed(new QPushButton(QStringLiteral("&Save"), this), QStringLiteral("cmdSave"),
                     QRect(5565, 5535, 1185, 375));
    cmdExit = placed(new QPushButton(QStringLiteral("&Cancel"), this), QStringLiteral("cmdExit"),
                     QRect(6795, 5535, 1185, 375));
    for (QPushButton *button : {cmdHelp, cmdSave, cmdExit})
        button->setAutoDefault(false);
    // The pages' numbers and the controls' tips.
    modCommon::SetTipTags(this);

    connect(ListBar, &ctxBrenlow::SelItemChange, this, &frmTemplate::ListBar_SelItemChange);
    connect(cmdHelp, &QPushButton::clicked, this, &frmTemplate::cmdHelp_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmTemplate::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmTemplate::cmdExit_Click);
    // F1 anywhere in the window: the window sees its controls' keys first.
    qApp->installEventFilter(this);

    Form_Load();
}

frmTemplate::~frmTemplate()
{
    Form_Unload();
}

void frmTemplate::install()
{
    // Every opening loads a fresh window (one closed a moment ago may still await its
    // deletion) and unloads it when it has closed.
    TemplateEditor::setEditor([](const QString &sName, bool bNew) {
        QPointer<frmTemplate> editor = new frmTemplate;
        editor->ShowTemplate(sName, bNew);
        ProgramWindows::unload(editor);
    });
}

void frmTemplate::Form_Load()
{
    // The editor's edits are its own until it unloads.
    m_changedAside.emplace();
    MinWidth = Twips::fromPixels(width());
    MinHeight = Twips::fromPixels(height());
    WindowPlace::restore(*this, PlaceValue);
    CallSetupInfoTips();
    if (const cButtonPtr first = OptionBar::item(*ListBar, 1))
        first->setSelected(true);
    // Also when the stored design had the first item selected already.
    ListBar_SelItemChange();
    wEffects::ThinBorder(txtDescription, true);
    ScreenFit::setMinimumSize(*this, QSize(Twips::toPixels(MinWidth), Twips::toPixels(MinHeight)));
}

void frmTemplate::ShowTemplate(const QString &sName, bool bNew)
{
    m_bNew = bNew;
    m_sName = sName;
    {
        RunState::OverrideChangedScope loading;
        modProfile::Initialize(this, sName, true, true);
    }
    setWindowTitle(QStringLiteral("Pendrel Template - ") + ShownName::escaped(sName));
    QWidget *list = ProgramWindows::load(QStringLiteral("frmTemplateList"));
    wEffects::ShowWindow(listButton(), this, 1, list, false);
}

QWidget *frmTemplate::listButton() const
{
    QWidget *list = ProgramWindows::find(QStringLiteral("frmTemplateList"));
    return list ? NamedControls::find(list, m_bNew ? QStringLiteral("cmdNew") : QStringLiteral("cmdEdit")) : nullptr;
}

void frmTemplate::CallSetupInfoTips()
{
    modCommon::CallSetupInfoTips(this, m_TipsSetUp);
}

void frmTemplate::DoOptionButtonClick(int Index)
{
    if (const cButtonPtr item = OptionBar::itemTagged(*ListBar, QString::number(Index)))
        item->setSelected(true);
}

void frmTemplate::ListBar_SelItemChange()
{
    const cButtonPtr selected = ListBar->SelectedItem();
    const QString tag = selected ? selected->Tag().toString() : QString();
    const QRect bar = twipsOf(*ListBar);
    const int pageLeft = bar.left() + bar.width();
    const QRect place(pageLeft + 60, bar.top(), Twips::fromPixels(width()) - (pageLeft + 120), bar.height());
    for (OptionPage *page : OptionPage::onHost(this)) {
        placeTwips(*page, place);
        page->setVisible(!tag.isEmpty() && page->property("Tag").toString() == tag);
    }
    CurOption = short(tag.toInt());
}

void frmTemplate::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmTemplate::Form_Resize()
{
    // A minimised window has no inner height to share out.
    if (isMinimized())
        return;
    const int W = Twips::fromPixels(width());
    const int H = Twips::fromPixels(height());

    QRect description = twipsOf(*txtDescription);
    description.setWidth(qMax(0, W - description.left() - 240));
    placeTwips(*txtDescription, description);

    QRect exit = twipsOf(*cmdExit);
    exit.moveTo(W - exit.width() - 240, H - exit.height() - 30);
    placeTwips(*cmdExit, exit);
    QRect save = twipsOf(*cmdSave);
    save.moveTo(exit.left() - save.width() - 90, exit.top());
    placeTwips(*cmdSave, save);
    QRect help = twipsOf(*cmdHelp);
    help.moveTop(exit.top());
    placeTwips(*cmdHelp, help);

    QRect bar = twipsOf(*ListBar);
    bar.setHeight(qMax(0, exit.top() - bar.top() - 120));
    placeTwips(*ListBar, bar);

    // Only the page shown; the others are placed when they are shown.
    const int pageLeft = bar.left() + bar.width();
    for (OptionPage *page : OptionPage::onHost(this)) {
        bool number = false;
        const int tag = page->property("Tag").toString().toInt(&number);
        if (number && tag == CurOption)
            placeTwips(*page, QRect(pageLeft + 60, bar.top(), qMax(0, W - (pageLeft + 240)), bar.height()));
    }
}

void frmTemplate::cmdHelp_Click()
{
    modHTMLHelp::HHShowContext(this, false, CurOption);
}

void frmTemplate::cmdSave_Click()
{
    if (modVerify::VerifyErrors(this, true, true))
        return;
    // A file the store could not write keeps the editor open with its edits; the store
    // has told the user why.
    if (!modProfile::SaveChanges(this, m_sName, true))
        return;
    unloadWindow();
}

void frmTemplate::cmdExit_Click()
{
    unloadWindow();
}

void frmTemplate::unloadWindow()
{
    if (m_unloaded)
        return;
    QWidget *window = this;
    wEffects::UnloadWindow(window, listButton());
}

void frmTemplate::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    WindowPlace::store(*this, PlaceValue);
    m_changedAside.reset();
}

void frmTemplate::closeEvent(QCloseEvent *event)
{
    // Save, Cancel and the close box alike; nothing is written or asked here.
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmTemplate::reject()
{
    // Escape cancels; an unloading window only ends its modal show.
    if (m_unloaded)
        QDialog::reject();
    else
        cmdExit_Click();
}

bool frmTemplate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F1) {
        const auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this) {
            cmdHelp_Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
