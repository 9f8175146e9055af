#include "program/ui/infotips.h"

#include "platform/ole/variantconvert.h"
#include "program/store/modregistry.h"
#include "program/store/namedcontrols.h"
#include "program/store/optionpage.h"
#include "program/ui/applicationoptions.h"
#include "program/ui/stringtable.h"

#include <QHash>
#include <QWidget>

#include <exception>

namespace modCommon {
namespace {

// How long a tip stays up, simple and extended, and the delay before the next shows.
constexpr int SimpleAutoHide = 5000;
constexpr int ExtendedAutoHide = 30000;
constexpr int ReShowDelay = 2000;
// The wrapping width of extended tips, in pixels.
constexpr int ExtendedWidth = 300;

// The application option: the box of the options dialog's application page when the
// dialog is loaded, else the stored setting that the dialog shows when it loads.
bool extendedTips()
{
    if (const auto box = ApplicationOptionsCheck(QStringLiteral("chkShowInfoTipsCK")))
        return *box != 0;
    const QString stored = modRegistry::GetSettingString(modRegistry::HKEY_CURRENT_USER, QStringLiteral("Software\\Pendrel"),
                                                         QStringLiteral("ShowInfoTips"), QStringLiteral("0"));
    return stored.trimmed().toInt() != 0;
}

// The tip text a tag names, when the tag is a number that the table holds.
std::optional<QString> tipTextOf(const QString &tag)
{
    bool overflow = false;
    const auto number = VariantConvert::toLong(tag, &overflow);
    return number ? StringTable::LoadResString(*number) : std::nullopt;
}

void setUpTip(QWidget &control, bool extended, bool bUpdate)
{
    const QString tag = control.property("Tag").toString();
    if (tag.isEmpty())
        return;
    const auto text = tipTextOf(tag);
    control.setToolTip(QString());
    if (!text)
        return;
    const QString title = GetFirstLine(*text);
    const QString body = GetTipText(*text);
    const QVariant missing;
    if (extended && !bUpdate)
        cPellit->AddTool(&control, body, missing, missing, false, title, ttiInfo, ttsmCenter, 0, false, false,
                         ttaLeft, ExtendedWidth);
    else if (extended)
        cPellit->UpdateTool(&control, body, missing, missing, missing, title, ttiInfo, ttsmCenter, missing, missing,
                            missing, ExtendedWidth);
    else if (!bUpdate)
        cPellit->AddTool(&control, title, missing, missing, false, QString(), ttiNone, ttsmCenter, 0, false, false,
                         ttaLeft, 0);
    else
        cPellit->UpdateTool(&control, title, missing, missing, false, QString(), ttiNone, ttsmCenter);
}

// The 1-based place of the break that ends the first line; 0 when there is none.
qsizetype firstBreak(const QString &sTipString)
{
    qsizetype p = sTipString.indexOf(u'\r');
    if (p < 0)
        p = sTipString.indexOf(u'\n');
    return p + 1;
}

} // namespace

void SetupInfoTips(const QList<QWidget *> &pObj, bool bUpdate)
{
    const bool extended = extendedTips();
    if (!cPellit)
        cPellit = std::make_unique<Tooltip>();
    cPellit->SetDelayTimes(QVariant(), extended ? ExtendedAutoHide : SimpleAutoHide, ReShowDelay);
    for (QWidget *control : pObj) {
        try {
            setUpTip(*control, extended, bUpdate);
        } catch (const std::exception &) {
            // A control that cannot take a tip goes without one.
        }
    }
}

void CallSetupInfoTips(QWidget *pForm, bool &bTipsSetUp)
{
    SetupInfoTips(NamedControls::controls(pForm), bTipsSetUp);
    bTipsSetUp = true;
    for (OptionPage *page : OptionPage::onHost(pForm)) {
        try {
            page->CallSetupInfoTips();
        } catch (const std::exception &) {
            // A page whose tips fail leaves the others theirs.
        }
    }
}

QString GetFirstLine(const QString &sTipString)
{
    const qsizetype p = firstBreak(sTipString);
    return p <= 1 ? sTipString : sTipString.left(p - 1);
}

QString GetTipText(const QString &sTipString)
{
    return sTipString.mid(firstBreak(sTipString));
}

void SetTipTags(QWidget *pForm)
{
    // The tip numbers by window and page: a control's name (an array member with its
    // index in brackets) and its number. The option pages on the main window and the
    // template editor carry their page numbers, which name no tip.
    static const QHash<QString, const char *> tags = {
        {QStringLiteral("frmMain"),
         "GeneralOptions=0 FileOptions=1 ZipOptions=2 SpanningOptions=3 FilterOptions=4 CDRWOptions=5 lvConfig=101 "
         "lstSource=104 cmdExclude=108 cmdclrSource=109 cmdDiscard=111 txtFileName=115 "
         "txtDest=116 dunmarSummary=126 cmdRefresh=128 txtFullPath=129 cmbIfExist=130 chkCustom=131 KeepLast=132 "
         "txtCusDir=133 chkDated=134 cmbSep=135 cmdReset=136 chkRetryAfterError=160 chkRequired=161 "
         "LastSuccessful=199 OptManual(0)=200 OptManual(1)=201 cmbPostRun=208"},
        {QStringLiteral("frmWizard"),
         "dirSource=102 lstSource=104 cmdExclude=108 cmdclrSource=109 txtFileName=115 txtDest=116 cmdNav(0)=118 "
         "cmdNav(1)=119 cmdNav(2)=120 cmdNav(3)=121 cmdNav(4)=122 cmdNav(5)=122 dunmarSummary=126 cmdRefresh=128 "
         "cmbIfExist=130 chkCustom=131 KeepLast=132 txtCusDir=133 chkDated=134 cmbSep=135 cmdReset=136 "
         "chkRetryAfterError=160 chkRequired=161 OptManual(0)=200 OptManual(1)=201 Dunmar=211"},
        {QStringLiteral("frmTemplate"),
         "GeneralOptions=0 FileOptions=1 ZipOptions=2 SpanningOptions=3 FilterOptions=4 CDRWOptions=5 cmdSave=111 "
         "cmdExit=112 cmdHelp=118 txtDescription=209"},
        {QStringLiteral("frmAppOptions"), "lstMain=212"},
        {QStringLiteral("GeneralOptions"),
         "chkWipeTargetCK=138 chkProcessSubFolders=139 chkPreservePaths=140 chkLog=141 txLog=142 cmbLogLevel=143 "
         "chkCommentCK=144 txCommentText=145 chkEncryptCode=146 txEncryptCodeText=147 chkPathForTemp=148 "
         "txPathForTempText=149 chkAutoVerify=162 cmbPriority=207 cmbPostRun=208"},
        {QStringLiteral("FileOptions"),
         "chkSkipOpenFiles=165 chkResetArchived=167 chkIncludeList=168 lstIncludeList=169 lstIncludeFolderList=169 "
         "chkExcludeList=170 lstExcludeList=171 lstExcludeFolderList=171 chkIncludeVolumeName=202"},
        {QStringLiteral("ZipOptions"), "cmbCompLevel=175 chkGrowExisting=183"},
        {QStringLiteral("SpanningOptions"), "optRemovableDrives=179 optAlways=180 optNever=181"},
        {QStringLiteral("FilterOptions"), "lstRequiredAttributes=187 lstExcludedAttributes=188"},
        {QStringLiteral("CDRWOptions"),
         "chkNative=158 cboDevices=190 cboWriteSpeed=191 txtVolIdentifier=192 chkUseJoliet=193 chkMultiSession=195 "
         "chkFinalizeDisc=196 chkTestWrite=197 chkOnlyWrite=198 chkAutoRun=203 cboVerify=205 chkEject=206"},
        {QStringLiteral("ApplicationOptions"),
         "chkStartMinimizedCK=150 chkSysTrayCK=151 chkServCK=152 chkAssociateck=153 chkIntegrateCK=154 "
         "chkAutoExpandCK=155 chkShowInfoTipsCK=156 OptClose(0)=157 OptClose(1)=157"},
        {QStringLiteral("BackupOptions"), "txWarningPeriod=213 txRequiredDelay=214 chkDisableMinorProgress=215"},
    };
    if (!pForm)
        return;
    const auto found = tags.constFind(pForm->objectName());
    if (found == tags.cend())
        return;
    const QStringList entries = QString::fromLatin1(*found).split(u' ');
    for (const QString &entry : entries) {
        const qsizetype equals = entry.indexOf(u'=');
        QString name = entry.left(equals);
        if (const qsizetype bracket = name.indexOf(u'('); bracket > 0)
            name = NamedControls::arrayMemberName(name.left(bracket), name.mid(bracket + 1).chopped(1).toInt());
        if (QWidget *control = NamedControls::find(pForm, name))
            control->setProperty("Tag", entry.mid(equals + 1));
    }
}

} // namespace modCommon
