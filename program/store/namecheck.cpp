/*
 * Decides whether a typed name can serve as a file name, and tells the user when it cannot.
 * IsPlainName checks the form of the name first and its length second, through LengthRefusal,
 * which measures against LongestName. That limit is worked out from the suffixes on each call, so
 * a new kind of companion file needs only its entry in companionSuffixes.
 */
#include "program/store/namecheck.h"

#include "platform/desktop/xdgfolders.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/filelock.h"
#include "program/run/pendingarchive.h"
#include "program/store/openbackup.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace NameCheck {

namespace {

// QSaveFile writes a file's new text beside it first, under its name and this.
const QString SaveFileSuffix = QStringLiteral(".XXXXXX");

// What the program puts after a typed name for each file it makes under it.
QStringList companionSuffixes()
{
    // An empty name leaves just the extension, ".ZVB", so the suffix follows ConfigurationPath.
    const QString configuration = QFileInfo(modFunctions::ConfigurationPath(QString())).fileName();
    const QString journal = configuration + PendingArchive::JournalSuffix;
    return {configuration,
            configuration + SaveFileSuffix,
            journal,
            journal + QLatin1String(FileLock::TemporarySuffix),
            QStringLiteral(".ZVT") + SaveFileSuffix,
            QStringLiteral(".log")};
}

} // namespace

int LongestName()
{
    qsizetype longest = 0;
    for (const QString &suffix : companionSuffixes())
        longest = std::max(longest, QFile::encodeName(suffix).size());
    // ".ZVB.XXXXXX" alone takes 11 bytes, so with a NAME_MAX of 255 the result is at most 244.
    return NAME_MAX - int(longest);
}

QString LengthRefusal(const QString &sName)
{
    // Counts encoded bytes, not characters: in UTF-8, 130 Greek letters take 260 bytes and are
    // refused, though 130 Latin ones fit.
    const qsizetype bytes = QFile::encodeName(sName).size();
    if (bytes <= LongestName())
        return {};
    return QStringLiteral("The name is too long: the files of a configuration cannot be made under it.  A name can take "
                          "at most %1 bytes; this one takes %2 (a letter other than A to Z, such as a Greek one, "
                          "takes two or more).")
        .arg(LongestName())
        .arg(bytes);
}

bool IsPlainName(QWidget *owner, const QString &sName, const QString &sRefusal)
{
    // A name of blanks only would make a row that shows nothing.
    const bool plain = XdgFolders::isPlainFileName(sName) && !sName.startsWith(u'.') && !sName.trimmed().isEmpty();
    // The length is tested only for a name of acceptable form, so a name wrong in both ways is
    // told about its form.
    const QString tooLong = plain ? LengthRefusal(sName) : QString();
    if (plain && tooLong.isEmpty())
        return true;
    // The length text goes before sRefusal, because the caller's wording could not tell the user
    // the limit.
    QString refusal = tooLong;
    if (refusal.isEmpty()) {
        refusal = !sRefusal.isEmpty()
            ? sRefusal
            : u'"' + sName + QStringLiteral("\" cannot be used as a name.  A name cannot contain \"/\" or begin with \".\".");
    }
    MManipulateMsgBox::MessageBox(owner, refusal, MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation, {}, true);
    return false;
}

} // namespace NameCheck
