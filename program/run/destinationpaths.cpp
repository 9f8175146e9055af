/*
 * Turns one set of destination settings, read from a window's controls or from a configuration
 * file, into the folder and archive path of a backup. Both sources fill the same Settings, and
 * folder() shapes the path by who asks, so a preview can differ from the folder a run uses;
 * archive() builds on the run's answer. The date is read from the clock at each call and not
 * stored, so dated settings can give another path on another day.
 */
#include "program/run/destinationpaths.h"

#include "platform/clock/clock.h"
#include "platform/ole/componenterror.h"
#include "platform/profile/inifile.h"
#include "program/store/namedcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryFile>

namespace DestinationRule {

// An empty text becomes "/", the root, so folder() returns before it gets here with an empty base.
QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Parts are compared whole: "a/../b" is refused, while "a..b" and an empty name pass.
bool staysInside(const QString &customName)
{
    return !customName.startsWith(u'/') && !customName.split(u'/').contains(QStringLiteral(".."));
}

Settings Settings::fromWindow(const QWidget *window)
{
    Settings settings;
    settings.baseDir = NamedControls::require<QLineEdit>(window, QStringLiteral("txtDest")).text();
    settings.custom = NamedControls::require<QCheckBox>(window, QStringLiteral("chkCustom")).isChecked();
    settings.customName = NamedControls::require<QLineEdit>(window, QStringLiteral("txtCusDir")).text();
    settings.dated = NamedControls::require<QCheckBox>(window, QStringLiteral("chkDated")).isChecked();
    settings.andChosen = NamedControls::require<QRadioButton>(window, QStringLiteral("optAnd")).isChecked();
    settings.orChosen = NamedControls::require<QRadioButton>(window, QStringLiteral("optOr")).isChecked();
    settings.separator = NamedControls::require<QComboBox>(window, QStringLiteral("cmbSep")).currentText();
    settings.fileName = NamedControls::require<QLineEdit>(window, QStringLiteral("txtFileName")).text();
    return settings;
}

// Comparisons are exact, case included. And and Or are read apart, so And "True" with Or at
// anything but "False" sets both, and folder() tests Or first.
Settings Settings::fromConfigurationFile(const QString &path)
{
    const IniFile ini = IniFile::load(path);
    const auto value = [&ini](const char *key) {
        return ini.value(QStringLiteral("Destination"), QString::fromLatin1(key));
    };
    Settings settings;
    // The folder is BaseDir; a file written by hand with only its twin Destination keeps
    // being read by that.
    settings.baseDir = value("BaseDir");
    if (settings.baseDir.isEmpty())
        settings.baseDir = value("Destination");
    settings.custom = value("CustomDir") == QStringLiteral("1");
    settings.customName = value("CustomName");
    settings.dated = value("DatedDirectories") == QStringLiteral("1");
    settings.andChosen = value("And") == QStringLiteral("True");
    settings.orChosen = value("Or") != QStringLiteral("False");
    settings.separator = value("DateSeperator");
    settings.fileName = value("FileName");
    return settings;
}

// With base "/b", custom name "docs", dating on and a dated name of 03-05-2024, Or gives
// "/b/03-05-2024" and And alone gives "/b/docs/03-05-2024". With neither chosen, Run still gives
// the nested path, the other two uses "/b/docs".
QString folder(const Settings &settings, Use use)
{
    if (settings.baseDir.isEmpty())
        return {};
    QString path = withTrailingSeparator(settings.baseDir);
    // Without the custom switch the dated one has no effect either.
    if (!settings.custom)
        return path;
    const auto dated = [&settings] { return modCommon::GetDateFormat(settings.separator); };
    // For the preview, Or drops the custom name even when no date replaces it; the other uses go
    // on and append the name.
    if (use == Use::Preview && settings.orChosen)
        return settings.dated ? path + dated() : path;
    if (settings.dated && settings.orChosen)
        return path + dated();
    path += settings.customName;
    // The run puts the dated folder inside the custom one unless Or is chosen; the
    // preview and the list only when And is chosen.
    const bool dateInside = use == Use::Run ? !settings.orChosen : settings.andChosen;
    if (settings.dated && dateInside)
        path += u'/' + dated();
    return path;
}

QString archive(const Settings &settings)
{
    return withTrailingSeparator(folder(settings, Use::Run)) + settings.fileName;
}

} // namespace DestinationRule

namespace modCommon {

QString GetDateFormat(const QString &sSep)
{
    QString separator;
    if (sSep == QStringLiteral("Space"))
        separator = QStringLiteral(" ");
    else if (sSep == QStringLiteral("-"))
        separator = QStringLiteral("-");
    // Read once, so that month, day and year belong to the same day even around midnight.
    const QDate today = Clock::now().date();
    return QStringLiteral("%1%2%3%4%5")
        .arg(today.month(), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(today.day(), 2, 10, QChar(u'0'))
        .arg(separator)
        .arg(today.year(), 4, 10, QChar(u'0'));
}

void BuildTxtFullPath(QWidget *pForm)
{
    const QString preview = DestinationRule::folder(DestinationRule::Settings::fromWindow(pForm),
                                                    DestinationRule::Use::Preview);
    NamedControls::require<QLineEdit>(pForm, QStringLiteral("txtFullPath")).setText(preview);
}

QString GetTempPath()
{
    // A TMPDIR that names no folder is passed over, as the C library does.
    QString folder = QDir::tempPath();
    // Tested before the separator is added, which would turn an empty text into the root.
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp");
    return DestinationRule::withTrailingSeparator(folder);
}

QString pGetTempFileName(const QString &Prefix)
{
    QTemporaryFile file(GetTempPath() + Prefix.left(3) + QStringLiteral("XXXXXX.tmp"));
    // Otherwise the file would be deleted as this local object is destroyed on return.
    file.setAutoRemove(false);
    // Opening creates the file and settles its unique name, so fileName() is read only afterwards.
    if (!file.open())
        throw ComponentError(file.error(),
                             QStringLiteral("Cannot create a temporary file in %1: %2")
                                 .arg(GetTempPath(), file.errorString()),
                             QStringLiteral("modCommon"));
    return file.fileName();
}

QString ReturnFileName(const QString &Arq)
{
    const qsizetype slash = Arq.lastIndexOf(u'/');
    return slash < 0 ? QString() : Arq.mid(slash + 1);
}

double GetDoubleFromTwoLongs(qint32 lHigh, qint32 lLow)
{
    // The casts keep a half with its top bit set from counting as negative: high 1 and low -1 give
    // 4294967296 + 4294967295 = 8589934591. A double holds such counts exactly up to 2 to the
    // 53rd.
    constexpr double TwoToThe32 = 4294967296.0;
    return double(quint32(lHigh)) * TwoToThe32 + double(quint32(lLow));
}

} // namespace modCommon
