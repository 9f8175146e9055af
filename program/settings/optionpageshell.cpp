/*
 * Lays out an option page from design measures in twips and carries the steps the pages share for
 * failed rules and stored settings. A page places its controls first, then calls
 * finishConstruction, which fits captions to the font and records each control's geometry. From
 * then on a resize computes new places from that record, and placeSwitches corrects them last. A
 * failed rule goes through DoSetFocus to the host window, which is known only by its object name
 * and invokable members.
 */
#include "program/settings/optionpageshell.h"

#include "platform/dialogs/msgboxstyle.h"
#include "program/run/modverify.h"
#include "program/store/namedcontrols.h"
#include "program/ui/backcolour.h"
#include "program/ui/captionswitch.h"
#include "program/store/modprofile.h"
#include "program/ui/changemarking.h"
#include "program/ui/designplace.h"
#include "program/ui/infotips.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QResizeEvent>
#include <QToolButton>

#include <cmath>

OptionPageShell::OptionPageShell(const QString &name, const QSize &designTwips, QWidget *parent)
    : OptionPage(parent)
{
    setObjectName(name);
    setFont(DesignPlace::classicFont(font()));
    resize(Twips::toPixels(designTwips.width()), Twips::toPixels(designTwips.height()));
}

void OptionPageShell::CallSetupInfoTips()
{
    modCommon::CallSetupInfoTips(this, bTipsSetUp);
}

void OptionPageShell::placeControl(QWidget *control, const QString &name, const QRect &twips, int keep)
{
    DesignPlace::placed(control, name, twips);
    // The recorded place stays empty until finishConstruction. A control placed later would keep
    // the empty rectangle and lose its size at the next layout, so all placing comes first.
    m_placed.append({control, keep, {}});
}

void OptionPageShell::placeHeading(const QString &title, int labelIndex, const QRect &imageTwips,
                                   const QRect &labelTwips, const QPixmap &icon)
{
    auto *image = place(new QLabel(this), QStringLiteral("Image1"), imageTwips, KeepNone);
    image->setPixmap(icon);
    image->setAlignment(Qt::AlignCenter);
    const QString labelName = labelIndex < 0 ? QStringLiteral("Label9")
                                             : NamedControls::arrayMemberName(QStringLiteral("Label9"), labelIndex);
    auto *label = place(new QLabel(title, this), labelName, labelTwips, KeepNone);
    // Set before finishConstruction, which measures the title in this font when it decides whether
    // the label must be widened.
    label->setFont(DesignPlace::font(QStringLiteral("Tahoma"), 9.75, false));
}

void OptionPageShell::switchOnCaption(QCheckBox *box, QGroupBox *frame)
{
    m_switches.append({box, frame});
}

void OptionPageShell::keepInLine(const QList<QWidget *> &controls)
{
    m_lines.append(controls);
}

void OptionPageShell::finishConstruction()
{
    // A caption that the font here draws wider than the design allowed widens its
    // control rather than being cut.
    for (Placed &placed : m_placed) {
        QWidget *control = placed.control;
        const bool captioned = qobject_cast<QAbstractButton *>(control) && !qobject_cast<QToolButton *>(control);
        if (!captioned && !qobject_cast<QLabel *>(control))
            continue;
        const int needed = control->sizeHint().width();
        if (needed > control->width())
            control->resize(needed, control->height());
        // A frame inside the page that the widened caption would leave grows with it.
        QWidget *container = control->parentWidget();
        // right() is the last pixel inside the control. With x 10 and width 90 it is 99, so a
        // frame 101 wide is too tight and becomes 102, leaving two pixels beside the caption.
        if (container != this && control->geometry().right() + 2 >= container->width())
            container->resize(control->geometry().right() + 3, container->height());
    }
    modCommon::SetTipTags(this);
    // Comes after the widening, so that the record holds the widened controls and frames.
    ResizeControls();
}

void OptionPageShell::resizeEvent(QResizeEvent *event)
{
    OptionPage::resizeEvent(event);
    ResizeControls();
}

void OptionPageShell::ResizeControls()
{
    const QSize size = this->size();
    if (PrevResizeX == 0) {
        // The first layout moves nothing: it records where everything stands.
        PrevResizeX = Twips::fromPixels(size.width());
        PrevResizeY = Twips::fromPixels(size.height());
        m_recordedSize = size;
        for (Placed &placed : m_placed)
            placed.recorded = placed.control->geometry();
        placeSwitches();
        return;
    }
    if (m_recordedSize.width() <= 0 || m_recordedSize.height() <= 0)
        return placeSwitches();
    // Each place is worked out from the first layout's, so repeated resizes do not
    // gather rounding errors.
    // The page's controls take their places in proportion to the page, smaller or larger.
    const double sx = double(size.width()) / m_recordedSize.width();
    const double sy = double(size.height()) / m_recordedSize.height();
    // A page recorded 400 wide and now 600 gives sx 1.5: a control at x 20 and 100 wide goes to x
    // 30 and 150 wide, or stays 100 wide with KeepWidth. Places are relative to the parent, so a
    // frame and its contents scale by the same factor.
    for (const Placed &placed : m_placed) {
        const QRect &r = placed.recorded;
        int width = placed.keep & KeepWidth ? r.width() : Twips::round(r.width() * sx);
        // A caption never gets narrower than its text.
        if (qobject_cast<const QLabel *>(placed.control) || qobject_cast<const QCheckBox *>(placed.control) ||
            qobject_cast<const QRadioButton *>(placed.control))
            width = qMax(width, placed.control->sizeHint().width());
        const int height = placed.keep & KeepHeight ? r.height() : Twips::round(r.height() * sy);
        placed.control->setGeometry(Twips::round(r.x() * sx), Twips::round(r.y() * sy), width, height);
    }
    PrevResizeX = Twips::fromPixels(size.width());
    PrevResizeY = Twips::fromPixels(size.height());
    placeSwitches();
}

void OptionPageShell::placeSwitches()
{
    for (const auto &[box, frame] : std::as_const(m_switches))
        CaptionSwitch::place(*box, *frame);
    constexpr int Gap = 4;
    for (const QList<QWidget *> &line : std::as_const(m_lines)) {
        // A control is pushed right only when it stands too close, and the next is measured from
        // its new place, so one push can travel down the line. A label at x 10 whose text needs 62
        // pixels ends at 72, so a field at 70 moves to 76. The controls of a line must share a
        // parent for their x values to compare.
        for (qsizetype k = 1; k < line.size(); ++k) {
            const QWidget *before = line.at(k - 1);
            const bool captioned = qobject_cast<const QLabel *>(before) != nullptr;
            const int end = before->x() + (captioned ? qMax(before->width(), before->sizeHint().width()) : before->width());
            if (line.at(k)->x() < end + Gap)
                line.at(k)->move(end + Gap, line.at(k)->y());
        }
    }
}

void OptionPageShell::paintValid(QWidget &field)
{
    BackColour::set(field, BackColour::window());
}

void OptionPageShell::failRule(const QList<QWidget *> &fields, QWidget *focus, const QString &message,
                               bool ShowMessage, bool SetFocus, int pageNumber, int wizardStep)
{
    for (QWidget *field : fields)
        BackColour::set(*field, BackColour::failed());
    // The page comes to the front before the field takes the focus, and the message box comes
    // last, over the page it speaks of. focus is used only when SetFocus is true.
    if (SetFocus) {
        DoSetFocus(pageNumber, wizardStep);
        focus->setFocus(Qt::OtherFocusReason);
    }
    // Reported whatever the two flags say, so a check that shows nothing still passes its message
    // on.
    modVerify::RuleFailed(message);
    if (ShowMessage)
        MManipulateMsgBox::MessageBox(window(), message, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation, {}, true);
}

namespace {

// Calls a member of a host window by name when the host has it with these arguments.
template<typename... Args>
void callHost(QWidget *host, const char *signature, const char *member, Args... args)
{
    // The meta-object knows only slots, signals and invokable members; for others invokeMethod
    // would print a warning, hence the test. The direct call finishes before callHost returns, so
    // failRule can then focus a field on the page just shown.
    if (host->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature)) < 0)
        return;
    QMetaObject::invokeMethod(host, member, Qt::DirectConnection, Q_ARG(int, args)...);
}

} // namespace

void OptionPageShell::DoSetFocus(int pageNumber, int wizardStep)
{
    QWidget *host = window();
    const QString name = host->objectName();
    if (name == u"frmMain") {
        // The fourth tab, counting from 0, holds the option pages.
        if (QWidget *tabs = NamedControls::find(host, QStringLiteral("SSTab1")))
            tabs->setProperty("currentIndex", 3);
        callHost(host, "ShowOptions(int)", "ShowOptions", pageNumber);
    } else if (name == u"frmTemplate") {
        callHost(host, "DoOptionButtonClick(int)", "DoOptionButtonClick", pageNumber);
    } else if (name == u"frmWizard") {
        // Direction 1 shows the named step itself.
        callHost(host, "SetStep(int,int)", "SetStep", wizardStep, 1);
    }
}

void OptionPageShell::markChanged()
{
    modCommon::DoChanged(window());
}

std::optional<IniFile> OptionPageShell::readConfiguration(const QString &pZVBFile)
{
    if (pZVBFile.isEmpty() || !QFileInfo(pZVBFile).isFile())
        return std::nullopt;
    return IniFile::load(pZVBFile);
}

int OptionPageShell::readFlag(const IniFile &file, const QString &section, const QString &key)
{
    const double number = Profile::toNumber(modProfile::GetProfileString(file, section, key));
    // Rounds to the nearest whole number first, halves to the even one: 0.4 and 0.5 give 0, while
    // 0.6 and -1 give 1.
    return std::nearbyint(number) != 0 ? 1 : 0;
}
