/*
 * Fills a list box with a readable description of one backup configuration, at most one entry per
 * topic. BuildSummary stores the window in m_Form, clears the window's list and passes one Summary
 * through the line functions; each reads its values, composes a text and adds an entry or leaves
 * the topic out. A non-empty file name makes the values come from that stored configuration, an
 * empty one from the window's controls and option pages. Some values, such as the configuration's
 * name, are read from the window in both modes, so m_Form must be set before a line function runs.
 */
#include "program/mainwindow/modsummary.h"

#include "listbox/mllistbox.h"
#include "platform/system/regionalformat.h"
#include "platform/system/shownname.h"
#include "program/store/cstringbuilder.h"
#include "program/store/modfreespace.h"
#include "program/store/modprofile.h"
#include "program/store/namedcontrols.h"
#include "program/settings/storedlines.h"
#include "program/store/runstate.h"
#include "program/ui/dtpicker.h"
#include "program/ui/owndirection.h"
#include "program/ui/sharedhelpers.h"
#include "program/ui/stringtable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPointer>
#include <QTreeWidget>

#include <cmath>

namespace modSummary {

namespace {

// Shared by GetControl, isWizard and the line functions. It keeps pointing at the last summarised
// window after BuildSummary returns, and QPointer turns it null when that window is destroyed,
// which is why isWizard and nativeWritingLine test it first.
QPointer<QWidget> m_Form;

// One summary being built: where its values come from and the list it fills.
class Summary
{
public:
    // The list is held by reference and must outlive the summary; BuildSummary keeps the object on
    // its own stack for one build.
    Summary(const QString &fromFileName, MLListBox &list) : m_File(fromFileName), m_List(list) {}

    // The mode switch: an empty file name means the values are read from the window.
    bool fromFile() const { return !m_File.isEmpty(); }

    // File mode readers; section and key names are matched without regard to case and
    // a value that is no number reads as 0.
    QString text(const QString &section, const QString &key) const
    {
        return modProfile::GetProfileString(section, key, m_File);
    }
    double number(const QString &section, const QString &key) const
    {
        return modProfile::GetProfileValue(section, key, m_File);
    }
    // isOne and isTrue are not interchangeable: a stored "True" is no number, reads as 0 and fails
    // isOne, while a stored "1" fails isTrue. isTrue also compares case, so "true" does not count.
    bool isOne(const QString &section, const QString &key) const { return number(section, key) == 1; }
    bool isTrue(const QString &section, const QString &key) const { return text(section, key) == u"True"; }

    // Window mode readers.
    static QVariant pageValue(const QString &page, const char *name) { return GetControl(page)->property(name); }
    // Works for bool and numeric properties alike: true converts to 1, and any value but 0, such
    // as -1, counts as set. A property the page does not have gives an invalid QVariant, which
    // converts to 0 and so reads as not set.
    static bool pageFlag(const QString &page, const char *name) { return pageValue(page, name).toDouble() != 0; }
    static QString controlText(const QString &name) { return NamedControls::text(*GetControl(name)); }
    static int checkValue(const QString &name) { return NamedControls::checkValue(*GetControl(name)); }
    static bool option(const QString &name) { return NamedControls::optionValue(*GetControl(name)); }

    // A page line's flag: file mode the key = 1, window mode the property not 0.
    bool flag(const QString &page, const char *key) const
    {
        // The same word serves as profile key and as property name. Qt matches property names by
        // exact case, so callers must spell the key as the page declares it.
        return fromFile() ? isOne(page, QLatin1String(key)) : pageFlag(page, key);
    }
    QString value(const QString &page, const char *key) const
    {
        return fromFile() ? text(page, QLatin1String(key)) : pageValue(page, key).toString();
    }

    // The comment with each of its lines on a line of the summary, however they were
    // broken: the box gives "\n", the file keeps "||".
    QString comment() const
    {
        const QString general = QStringLiteral("GeneralOptions");
        QString comment = fromFile() ? StoredLines::decode(text(general, QStringLiteral("CommentText")))
                                     : pageValue(general, "CommentText").toString();
        // The pair has to be replaced before the lone "\r", or one Windows line break would become
        // two. "a\r\nb\rc" turns into "a\nb\nc" here and in the next step, and into "a\r\nb\r\nc"
        // in the last.
        comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        comment.replace(u'\r', u'\n');
        return comment.replace(u'\n', QStringLiteral("\r\n"));
    }

    void add(const QString &text, const char *pictureKey)
    {
        m_List.AddItem(shown(text), QVariant(), modFunctions::GetPicture(QLatin1String(pictureKey)));
    }
    void add(const QString &text) { m_List.AddItem(shown(text)); }

private:
    // A line holds names: shown escaped, keeping only the line breaks ("\r\n") of the
    // program's own text and of a comment. In a mirrored list each line keeps the
    // direction of its own text (the program's sentences, paths: left to right), a count
    // or a quotation mark at its end there.
    QString shown(const QString &text) const
    {
        // Splitting first keeps the wanted breaks away from ShownName::escaped. A lone "\r" or
        // "\n" is not a separator here, so it stays inside its part and goes through the escaping
        // like any other character.
        QStringList parts = text.split(QStringLiteral("\r\n"));
        for (QString &part : parts)
            part = ShownName::escaped(part);
        const QString lines = parts.join(QStringLiteral("\r\n"));
        return m_List.isRightToLeft() ? OwnDirection::embedded(lines) : lines;
    }

    QString m_File;
    MLListBox &m_List;
};

// A line of clauses after an opening text: ", " between clauses, nothing added when no
// clause was.
class ClauseLine
{
public:
    // The length after the opening is remembered: a longer text later means that something was
    // added. With the opening "X ", the clauses "a" and "b" give "X a, b".
    explicit ClauseLine(const QString &opening)
    {
        m_Text.Append(opening);
        m_BaseLen = m_Text.Length();
    }
    void clause(bool set, const QString &text)
    {
        if (!set)
            return;
        if (m_Text.Length() > m_BaseLen)
            m_Text.Append(QStringLiteral(", "));
        m_Text.Append(text);
    }
    // A clause appended without the separator.
    void append(bool set, const QString &text)
    {
        // What is appended still makes the text longer than the opening, so a clause that follows
        // it gets its ", ". Callers use this for a suffix to the clause before, or for the first
        // words after the opening.
        if (set)
            m_Text.Append(text);
    }
    void addTo(Summary &summary, const char *pictureKey)
    {
        // An opening with nothing after it is dropped, so a topic without any set option gets no
        // entry.
        if (m_Text.Length() > m_BaseLen)
            summary.add(m_Text.ToString(), pictureKey);
    }

private:
    CStringBuilder m_Text;
    int m_BaseLen = 0;
};

QString resString(int number)
{
    // A number without a string gives an empty text.
    return StringTable::LoadResString(number).value_or(QString());
}

bool isWizard()
{
    return m_Form && m_Form->objectName() == u"frmWizard";
}

// The selected row of the configuration list and its column.
QString configurationListText(int column)
{
    // With no row selected the result is empty, and the name line then shows an empty name or
    // status.
    const QWidget &list = *GetControl(QStringLiteral("lvConfig"));
    const int row = NamedControls::selectedItem(list);
    return row < 0 ? QString() : NamedControls::itemText(list, row, column);
}

void nameLine(Summary &summary)
{
    CStringBuilder sb;
    sb.Append(QStringLiteral("Configuration "));
    // Escaped here although add escapes the whole line again: add keeps "\r\n" as a line break, so
    // a break inside a name must be dealt with before the name becomes part of the line. The name
    // comes from the window even in file mode, from the wizard's text box or the first column of
    // the selected row.
    sb.Append(ShownName::escaped(isWizard() ? Summary::controlText(QStringLiteral("txtConfiguration"))
                                            : configurationListText(0)));
    sb.Append(QStringLiteral("  ("));
    sb.Append(ShownName::escaped(summary.fromFile() ? summary.text(QStringLiteral("Destination"), QStringLiteral("FileName"))
                                                    : Summary::controlText(QStringLiteral("txtFileName"))));
    // The wizard's line ends after the file name; the other windows add a status, taken from the
    // file or from the second column of the selected row.
    if (isWizard()) {
        sb.Append(QStringLiteral(")"));
    } else {
        sb.Append(QStringLiteral(") - Current Status \""));
        sb.Append(summary.fromFile() ? summary.text(QStringLiteral("Backup"), QStringLiteral("Status"))
                                     : configurationListText(1));
        sb.Append(QStringLiteral("\""));
    }
    summary.add(sb.ToString(), "Application");
}

void commentLine(Summary &summary)
{
    const QString comment = summary.comment();
    if (!comment.isEmpty())
        summary.add(comment, "ViewSource");
}

void templateLine(Summary &summary)
{
    if (!isWizard())
        return;
    // The chosen type is read from the wizard's list in both modes; with nothing selected the
    // index is negative and the entry is left out.
    auto &templates = NamedControls::as<MLListBox>(*GetControl(QStringLiteral("Dunmar")));
    const int index = templates.ListIndex().toInt();
    if (index < 0)
        return;
    CStringBuilder sb;
    // The breaks before and after the text put an empty line above and below it within the same
    // entry.
    sb.Append(QStringLiteral("\r\nUsing type "));
    sb.Append(templates.List(short(index)));
    sb.Append(QStringLiteral("\r\n"));
    summary.add(sb.ToString());
}

void sourcesLine(Summary &summary)
{
    const QString entries = QStringLiteral("Entries");
    int count = 0;
    if (summary.fromFile()) {
        // Entries are stored under the keys "1", "2", "3" and so on, and the first empty one ends
        // the count: with 1, 2 and 4 filled the result is 2. Whoever writes the section must
        // number it without gaps.
        if (!summary.text(entries, QStringLiteral("1")).isEmpty()) {
            count = 1;
            while (!summary.text(entries, QString::number(count + 1)).isEmpty())
                ++count;
        }
    } else {
        count = NamedControls::itemCount(*GetControl(QStringLiteral("lstSource")));
    }
    // No source still gives an entry, with its own text and picture, so this topic is present in
    // every summary.
    if (count == 0) {
        summary.add(resString(124), "From16Cross");
        return;
    }
    CStringBuilder sb;
    // A count of 1 gives " 1 File and/or folders to be backed up", a count of 3 gives " 3 Files
    // and/or folders to be backed up".
    sb.Append(u' ' + QString::number(count));
    sb.Append(count == 1 ? QStringLiteral(" File ") : QStringLiteral(" Files "));
    sb.Append(QStringLiteral("and/or folders to be backed up"));
    summary.add(sb.ToString(), "From16");
}

void targetLine(Summary &summary)
{
    const QString destination = QStringLiteral("Destination");
    const bool file = summary.fromFile();
    const QString sTemp = file ? summary.text(destination, QStringLiteral("BaseDir"))
                               : Summary::controlText(QStringLiteral("txtDest"));
    // Without a target neither the custom directory nor the drive is described: the drive
    // description further down needs the path.
    if (sTemp.isEmpty()) {
        summary.add(resString(125), "To16Cross");
        return;
    }
    CStringBuilder sb;
    sb.Append(QStringLiteral("Target Folder = "));
    sb.Append(sTemp);
    const bool custom = file ? summary.isOne(destination, QStringLiteral("CustomDir"))
                             : Summary::checkValue(QStringLiteral("chkCustom")) == 1;
    if (custom) {
        // "Or" means dated directories in place of a custom name, so the name is not read in that
        // case. Otherwise the name is shown, and dated directories may come on top of it.
        const bool useOr = file ? summary.text(destination, QStringLiteral("Or")) == u"True"
                                : Summary::option(QStringLiteral("optOr"));
        if (useOr) {
            sb.Append(QStringLiteral("(Using dated directories)"));
        } else {
            sb.Append(QStringLiteral(" (Custom Directory - "));
            sb.Append(file ? summary.text(destination, QStringLiteral("CustomName"))
                           : Summary::controlText(QStringLiteral("txtCusDir")));
            bool dated = false;
            if (file) {
                // Both settings are needed, and they are stored differently: DatedDirectories as
                // 1, And as "True". With the name "Docs" the text becomes " (Custom Directory -
                // Docs with dated directories)"; if either is missing it is " (Custom Directory -
                // Docs)".
                const bool datedOn = summary.isOne(destination, QStringLiteral("DatedDirectories"));
                const bool andOn = summary.isTrue(destination, QStringLiteral("And"));
                dated = datedOn && andOn;
            } else {
                dated = Summary::option(QStringLiteral("optAnd")) && Summary::checkValue(QStringLiteral("chkDated")) != 0;
            }
            if (dated)
                sb.Append(QStringLiteral(" with dated directories"));
            sb.Append(QStringLiteral(")"));
        }
    }
    sb.Append(QStringLiteral(" - is "));
    sb.Append(modFreeSpace::GetDriveDescription(sTemp));
    summary.add(sb.ToString(), "To16");
}

// A stored time of day in the long time form; text that is no time is shown as stored.
// The value of a date or time control of the summarised window: a date-time editor, or
// a picker that may hold no value; null when it holds none.
QDateTime controlDateTime(const QString &name)
{
    QWidget *control = GetControl(name);
    // The cast gives null for any other class, and the control is then taken as a DTPicker, so the
    // name must belong to one of these two kinds.
    if (const auto *editor = qobject_cast<const QDateTimeEdit *>(control))
        return editor->dateTime();
    const QVariant value = NamedControls::as<DTPicker>(*control).Value();
    return value.isNull() ? QDateTime() : value.toDateTime();
}

QString storedTime(const QString &stored)
{
    // Only the time part of a readable value is used; a date stored with it is dropped.
    const std::optional<QDateTime> value = RegionalFormat::toDateTime(stored);
    return value ? RegionalFormat::longTime(value->time()) : stored;
}

void scheduleLine(Summary &summary)
{
    const QString when = QStringLiteral("When");
    const bool file = summary.fromFile();
    CStringBuilder sb;
    // In the window the manual choice is member 0 of the control array OptManual, while the file
    // keeps it under the plain name. A manual backup returns early, so neither an interval nor a
    // "Not Before" date is mentioned for it.
    const bool manual = file ? summary.isTrue(when, QStringLiteral("OptManual"))
                             : Summary::option(NamedControls::arrayMemberName(QStringLiteral("OptManual"), 0));
    if (manual) {
        summary.add(QStringLiteral("The backup will be run manually"), "When16");
        return;
    }
    // The condition groups as (file and not InQuickBackup). During a quick backup the choice
    // between a fixed time and an interval therefore comes from the window's optAlways even in
    // file mode, while the time, days and interval below still come from the file.
    const bool always = file && !RunState::InQuickBackup ? summary.isTrue(when, QStringLiteral("OptAlways"))
                                                         : Summary::option(QStringLiteral("optAlways"));
    if (always) {
        sb.Append(QStringLiteral("The backup is scheduled to run at "));
        if (file) {
            sb.Append(storedTime(summary.text(when, QStringLiteral("AlwaysAt"))));
        } else {
            const QDateTime at = controlDateTime(QStringLiteral("dtAlwaysAt"));
            sb.Append(at.isNull() ? QString() : RegionalFormat::longTime(at.time()));
        }
        const bool daily = file ? summary.isOne(when, QStringLiteral("Daily"))
                                : Summary::checkValue(QStringLiteral("chkDaily")) != 0;
        sb.Append(daily ? QStringLiteral(" Daily ") : QStringLiteral(" on selected days "));
    } else {
        sb.Append(QStringLiteral("The backup will run every "));
        if (file) {
            sb.Append(summary.text(when, QStringLiteral("Every")));
            sb.Append(QStringLiteral(" "));
            bool isNumber = false;
            const double unit = summary.text(when, QStringLiteral("EveryUnit")).trimmed().toDouble(&isNumber);
            // The file keeps the unit as an index into EveryUnits: "1" picks its second entry.
            // Text that is no number becomes -1, which fails the range check just as a too large
            // index does, and the unit is left out.
            const int lIndex = isNumber ? int(std::lround(unit)) : -1;
            if (lIndex >= 0 && lIndex < EveryUnits.size())
                sb.Append(EveryUnits.at(lIndex));
        } else {
            sb.Append(Summary::controlText(QStringLiteral("txEvery")));
            sb.Append(QStringLiteral(" "));
            sb.Append(Summary::controlText(QStringLiteral("cmbEvery")));
        }
    }
    const QString backup = QStringLiteral("Backup");
    bool notBefore = false;
    QString date;
    if (file) {
        notBefore = summary.isOne(backup, QStringLiteral("NotBefore"));
        // The stored date is shown as it was written, whereas the window's date is formatted with
        // RegionalFormat::generalDate. A picker without a value gives an empty date.
        date = summary.text(backup, QStringLiteral("NotBeforeDate"));
    } else {
        notBefore = Summary::checkValue(QStringLiteral("chkNotBefore")) != 0;
        const QDateTime value = controlDateTime(QStringLiteral("dtNotBefore"));
        date = value.isNull() ? QString() : RegionalFormat::generalDate(value);
    }
    if (notBefore) {
        sb.Append(QStringLiteral("(Not Before "));
        sb.Append(date);
        sb.Append(QStringLiteral(")"));
    }
    summary.add(sb.ToString(), "When16");
}

void requiredLine(Summary &summary)
{
    const bool required = summary.fromFile() ? summary.isOne(QStringLiteral("When"), QStringLiteral("Required"))
                                             : Summary::checkValue(QStringLiteral("chkRequired")) != 0;
    if (required)
        summary.add(QStringLiteral("This backup is required (If last backup is missed, will schedule "
                                   "to run (using predefined delay) after application startup)"));
}

void generalLine(Summary &summary)
{
    const QString page = QStringLiteral("GeneralOptions");
    const bool file = summary.fromFile();
    // In window mode an empty value is named as not defined.
    const auto orElse = [file](const QString &value, const QString &replacement) {
        // The condition groups as (file or value not empty). With an empty log name the window
        // gives "write to log file (Not Defined)" and the file gives "write to log file ()".
        return file || !value.isEmpty() ? value : replacement;
    };
    ClauseLine line(QStringLiteral("The General options are define to "));
    line.clause(summary.flag(page, "ProcessSubfolders"), QStringLiteral("include subfolders"));
    line.clause(summary.flag(page, "PreservePaths"), QStringLiteral("store full path info"));
    if (summary.flag(page, "UseLog"))
        line.clause(true, QStringLiteral("write to log file (") +
                              orElse(summary.value(page, "LogFileName"), QStringLiteral("Not Defined")) + u')');
    // The two spellings matter in window mode, where the word is a Qt property name and its case
    // must match the page's. In the file the case of a key makes no difference.
    if (summary.flag(page, file ? "PathForTemp" : "PathforTemp"))
        line.clause(true, QStringLiteral("use temporary files (") +
                              orElse(summary.value(page, "PathForTempText"), QStringLiteral("Folder Not Defined")) +
                              u')');
    // The password itself is never shown.
    line.clause(summary.flag(page, "EncryptCode"), QStringLiteral("use a password"));
    line.clause(summary.flag(page, "chkWipeTarget"), QStringLiteral("wipe the target"));
    if (summary.flag(page, "CommentCK"))
        line.clause(true, QStringLiteral("use a comment (") +
                              orElse(summary.comment(), QStringLiteral(" (Not Defined)")) + u')');
    line.addTo(summary, "Iomega");
}

void postRunLine(Summary &summary)
{
    // In window mode only an empty value or "No Action" suppresses the entry; the test for "0"
    // applies to stored values alone.
    const QString sTemp = summary.value(QStringLiteral("GeneralOptions"), "PostRun");
    // A stored "0" is the general page's "No Action".
    if (sTemp.isEmpty() || sTemp == u"No Action" || (summary.fromFile() && sTemp == u"0"))
        return;
    summary.add(QStringLiteral("THIS BACKUP HAS A POST RUN OPTION OF ") + sTemp, "Shutdown");
}

void fileLine(Summary &summary)
{
    const QString page = QStringLiteral("FileOptions");
    ClauseLine line(QStringLiteral("The File Options are defined to "));
    line.clause(summary.flag(page, "SkipOpenFiles"), QStringLiteral("skip locked files"));
    line.clause(summary.flag(page, "ResetArchived"), QStringLiteral("reset files' archived attribute"));
    // One setting yields two clauses, since both effects are described from it.
    const bool volume = summary.flag(page, "IncludeVolumeName");
    line.clause(volume, QStringLiteral("include volume name in path"));
    line.clause(volume, QStringLiteral("store paths as relative"));
    if (summary.flag(page, "IncludeList")) {
        line.clause(true, QStringLiteral("use include only list"));
        // Appended, not added as a clause, so that it stays attached: "use include only list (Not
        // Defined)" without a comma.
        line.append(summary.value(page, "IncludeListText").isEmpty(), QStringLiteral(" (Not Defined)"));
    }
    if (summary.flag(page, "ExcludeList")) {
        line.clause(true, QStringLiteral("use exclude list"));
        line.append(summary.value(page, "ExcludeListText").isEmpty(), QStringLiteral(" (Not Defined)"));
    }
    line.addTo(summary, "BackupUPS");
}

// The self-extractor switch of the summarised window's own Zip page, read from its
// dialog only when the page has made one (a dialog made now would be clear).
bool makesSfx()
{
    // findChild searches all descendants and gives null when there is none, which ends in false
    // without creating a dialog.
    const QWidget *dialog = GetControl(QStringLiteral("ZipOptions"))->findChild<QWidget *>(QStringLiteral("frmSfx"));
    const QWidget *box = dialog ? NamedControls::find(dialog, QStringLiteral("chkMakeSfx")) : nullptr;
    return box && NamedControls::checkValue(*box) == 1;
}

// A number typed or stored as text; text that is no number reads as not set.
double numberOrZero(const QString &text)
{
    bool isNumber = false;
    // The user's locale is tried first, plain C notation second. Under a German locale "1,5" reads
    // as 1.5 but "1.500" as 1500, since the dot groups thousands there. The finite check at the
    // end turns "inf" and "nan", which parse as numbers, into 0.
    double value = QLocale().toDouble(text.trimmed(), &isNumber);
    if (!isNumber)
        value = text.trimmed().toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : 0;
}

void zipLine(Summary &summary)
{
    const QString page = QStringLiteral("ZipOptions");
    const bool file = summary.fromFile();
    ClauseLine line(QStringLiteral("The Zip Options are defined to "));
    // The file has no check box to ask: a non-empty sfxBinaryModule stands for the switch that
    // makesSfx reads in window mode.
    line.clause(file ? !summary.text(page, QStringLiteral("sfxBinaryModule")).isEmpty() : makesSfx(),
                QStringLiteral("Create a self-extracting executable"));
    line.clause(summary.flag(page, "GrowExisting"), QStringLiteral("Add to existing file"));
    // Both modes reduce the level to text so that one lookup serves them. A stored 2 becomes "2"
    // and is shown as "Low". A stored value that is no number reads as 0 and is shown as
    // "Maximum".
    const QString level = file ? QString::number(summary.number(page, QStringLiteral("CompLevel")))
                               : Summary::pageValue(page, "CompLevel").toString();
    static const QStringList words = {QStringLiteral("Maximum"), QStringLiteral("Normal"), QStringLiteral("Low"),
                                      QStringLiteral("No Compression")};
    // The position in this list selects the word at the same position in words, so the two must
    // keep the same order and length. A level outside the list gets an empty word.
    const QStringList levels = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // This clause is unconditional, so the Zip entry appears in every summary even when no other
    // option is set.
    line.clause(true, QStringLiteral("Use compression factor ") + (levels.contains(level) ? words.at(levels.indexOf(level)) : QString()));
    line.clause(summary.flag(page, "SkipIfExisting"), QStringLiteral("Exclude files already in file"));
    line.clause(summary.flag(page, "SkipIfNotExisting"), QStringLiteral("Exclude files NOT already in file"));
    line.clause(summary.flag(page, "SkipIfOlderDate"), QStringLiteral("Exclude files older than those already in file"));
    line.clause(summary.flag(page, "SkipIfOlderVersion"),
                QStringLiteral("Exclude files with an earlier version than those already in file"));
    if (summary.flag(page, "Splitting")) {
        // Zero, a negative size and text that is no number all end as "(Not Defined)". The
        // locale's grouping is taken out of a valid size: 1440 is formatted as "1,440" under a US
        // English locale and shown as "1440 kilobytes".
        const double dblTemp = file ? summary.number(page, QStringLiteral("SplitSize"))
                                    : numberOrZero(Summary::pageValue(page, "SplitSize").toString());
        line.clause(true, QStringLiteral("split file into pieces of ") +
                              (dblTemp > 0 ? QLocale().toString(dblTemp, 'g', 15).remove(QLocale().groupSeparator()) +
                                                 QStringLiteral(" kilobytes")
                                           : QStringLiteral("(Not Defined)")));
    }
    line.addTo(summary, "Zip16");
}

void spanningLine(Summary &summary)
{
    const QString page = QStringLiteral("SpanningOptions");
    // The three spanning choices are stored as "True", unlike the page's other options, which are
    // stored as 1; summary.flag would read a stored "True" as not set.
    const auto spanFlag = [&](const char *key) {
        return summary.fromFile() ? summary.isTrue(page, QLatin1String(key)) : Summary::pageFlag(page, key);
    };
    ClauseLine line(QStringLiteral("The Spanning Options are defined to "));
    // append puts no separator between these three, so the wording relies on at most one of them
    // being set. The clauses after them are separated as usual.
    line.append(spanFlag("SpanRemovable"), QStringLiteral("Only when writing to removable media"));
    line.append(spanFlag("SpanAlways"), QStringLiteral("Always span media"));
    line.append(spanFlag("SpanNever"), QStringLiteral("Never span media"));
    line.clause(summary.flag(page, "ExtraExtTimeStamp"), QStringLiteral("Store all time stamps (Info-Zip data format)"));
    line.clause(summary.flag(page, "ExtraFileTimes"), QStringLiteral("Store all time stamps (PKWare data format)"));
    line.clause(summary.flag(page, "ExtraUnicode"), QStringLiteral("Store Unicode filenames"));
    line.clause(summary.flag(page, "ExtraSecurityDsc"), QStringLiteral("Store Windows NT file security and permissions"));
    line.addTo(summary, "Zip disks");
}

// Whether any of the seven attributes of the key (file mode) or list (window mode) is set.
bool anyAttribute(const Summary &summary, const QString &keyPrefix, const char *listProperty)
{
    const QString page = QStringLiteral("FilterOptions");
    // The page hands out its list widget through a property. If the property holds no such pointer
    // the result is null, and window mode reports no attribute as set.
    const QTreeWidget *list = summary.fromFile() ? nullptr : Summary::pageValue(page, listProperty).value<QTreeWidget *>();
    // Keys count from 1 and rows from 0: index 3 is RequiredAtt3 in the file and row 2 in the
    // list. A list with fewer than seven rows is allowed, the bound check skips the rest.
    for (int lIndex = 1; lIndex <= 7; ++lIndex) {
        if (summary.fromFile()) {
            if (summary.isTrue(page, keyPrefix + QString::number(lIndex)))
                return true;
        } else if (list && lIndex <= list->topLevelItemCount() &&
                   list->topLevelItem(lIndex - 1)->checkState(0) == Qt::Checked) {
            return true;
        }
    }
    return false;
}

void filterLine(Summary &summary)
{
    const QString page = QStringLiteral("FilterOptions");
    ClauseLine line(QStringLiteral("The Filter Options are defined to "));
    // An empty limit means no limit, so each value is both the test and the text. With only a
    // minimum size of 10 the entry reads "The Filter Options are defined to Files larger than
    // 10Kb".
    const QString later = summary.value(page, "MinDateToProcess");
    line.append(!later.isEmpty(), QStringLiteral("Files later than ") + later);
    const QString earlier = summary.value(page, "MaxDateToProcess");
    line.clause(!earlier.isEmpty(), QStringLiteral("Files earlier than ") + earlier);
    const QString larger = summary.value(page, "MinSizeToProcess");
    line.clause(!larger.isEmpty(), QStringLiteral("Files larger than ") + larger + QStringLiteral("Kb"));
    const QString smaller = summary.value(page, "MaxSizeToProcess");
    line.clause(!smaller.isEmpty(), QStringLiteral("Files smaller than ") + smaller + QStringLiteral("Kb"));
    // The entry says only that attributes are selected, not which ones.
    line.clause(anyAttribute(summary, QStringLiteral("RequiredAtt"), "RequiredAttributes"),
                QStringLiteral("Use selected file attributes to include files"));
    line.clause(anyAttribute(summary, QStringLiteral("ExcludedAtt"), "ExcludedAttributes"),
                QStringLiteral("Use selected file attributes to exclude files"));
    line.addTo(summary, "Filter16");
}

void nativeWritingLine(Summary &summary)
{
    // The main window's page decides whether this entry exists, in file mode too. Its presence is
    // tested with find before any option is read, because the window readers go through
    // GetControl, which returns a control and has no way to report that there is none.
    if (!m_Form || m_Form->objectName() != u"frmMain")
        return;
    const QString page = QStringLiteral("CDRWOptions");
    const bool file = summary.fromFile();
    // Only a window that hosts the disc-writing page describes it.
    if (!NamedControls::find(m_Form, page))
        return;
    if (!summary.flag(page, "NativeWrite"))
        return;
    // Takes the file key and the property name separately because they can differ in case, as
    // "AutoRun" and "Autorun" do. Unlike summary.flag, window mode accepts exactly 1 here, not
    // just any value other than 0.
    const auto isOne = [&](const char *key, const char *property) {
        return file ? summary.isOne(page, QLatin1String(key)) : Summary::pageValue(page, property).toDouble() == 1;
    };
    ClauseLine line(QStringLiteral("The Native Writing Options are defined to "));
    line.clause(isOne("AutoRun", "Autorun"), QStringLiteral("Create and AutoRun CD"));
    line.clause(isOne("UseJoliet", "UseJoliet"), QStringLiteral("Include Joliet Directories"));
    line.clause(isOne("FinalizeDisc", "FinalizeDisc"), QStringLiteral("Finalize Disc"));
    line.clause(isOne("TestWrite", "TestWrite"), QStringLiteral("Test Write Only"));
    line.clause(isOne("MultiSession", "MultiSession"), QStringLiteral("Use Multisession instead of erasing the disc"));
    const QString volume = summary.value(page, "VolIdentifier");
    line.clause(!volume.isEmpty(), QStringLiteral("Use Volume Identifier \"") + volume + u'"');
    // Any number other than 0 counts here, in both modes, unlike the options above, which must be
    // 1.
    const bool onlyWrite = file ? summary.number(page, QStringLiteral("OnlyWriteCK")) != 0
                                : Summary::pageFlag(page, "OnlyWriteCK");
    const QString label = summary.value(page, "OnlyWriteText");
    // Both the switch and a label are needed: a switch without a label is not mentioned.
    line.clause(onlyWrite && !label.isEmpty(), QStringLiteral("Only write if volume \"") + label + QStringLiteral("\" is inserted"));
    line.addTo(summary, "CDRW");
}

} // namespace

QString ItemText(const MLListBox &list, int index)
{
    // Goes through OwnDirection::plain because the entries of a mirrored list were stored with the
    // direction embedding that Summary::shown adds. The text is still the escaped form shown in
    // the list.
    return OwnDirection::plain(list.List(short(index)));
}

QWidget *GetControl(const QString &sName)
{
    // The result is the address of a reference, so the callers here use it without a null test.
    // Names are looked up in the window of the last BuildSummary call, which must still exist.
    return &NamedControls::require(m_Form, sName);
}

void BuildSummary(QWidget *pForm, const QString &FromFileName)
{
    // Set before anything else, since the line functions find their controls through it.
    m_Form = pForm;
    auto &list = NamedControls::require<MLListBox>(pForm, QStringLiteral("dunmarSummary"));
    // Cleared first so that building again for the same window replaces the entries and does not
    // add to them.
    list.ClearList();
    Summary summary(FromFileName, list);
    // The order of these calls is the order of the entries in the list. The functions pass nothing
    // to one another, so moving a call changes only where its entry appears.
    nameLine(summary);
    commentLine(summary);
    templateLine(summary);
    sourcesLine(summary);
    targetLine(summary);
    scheduleLine(summary);
    requiredLine(summary);
    generalLine(summary);
    postRunLine(summary);
    fileLine(summary);
    zipLine(summary);
    spanningLine(summary);
    filterLine(summary);
    nativeWritingLine(summary);
    list.Refresh();
}

} // namespace modSummary
