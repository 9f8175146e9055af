/*
 * Lets the user choose which files and folders a configuration takes in or leaves out, and passes
 * the file choices to the zip engine. The page has an include side and an exclude side built by
 * the same code, each with a switch, a file list and a folder list; a side's controls are enabled
 * only while its switch is ticked. Lists are kept in their widgets and become separator-joined
 * text when saved, loaded or given to the engine. File lists reach the engine as masks through
 * SetXZip, while folder lists are matched here by IsIncluded and IsExcluded. Validate refuses a
 * ticked side whose two lists are both empty.
 */
#include "program/settings/fileoptions.h"

#include "platform/zip/zipengine.h"
#include "program/settings/pageicons.h"
#include "program/settings/wildcardpattern.h"
#include "program/store/modprofile.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

namespace {

// Loading and saving share this section name, so a change would cut the page off from the settings
// in existing configurations.
const QString FileSection = QStringLiteral("FileOptions");

// Names of the controls of one side, in the order buildSide places them.
struct SideNames
{
    // Filled by position from the two tables below, so a field added or moved here has to be added
    // or moved there too.
    const char *frame, *filesFrame, *fileBox, *addFile, *fileList, *removeFile, *foldersFrame, *folderBox,
        *addFolder, *folderList, *removeFolder;
};

const SideNames IncludeNames = {"fraInclude",         "fraIncludeFiles",      "txtFileToInclude",
                                "cmdAddInclude",      "lstIncludeList",       "cmdRemoveInclude",
                                "fraIncludeFolders",  "txtFolderToInclude",   "cmdAddIncludeFolder",
                                "lstIncludeFolderList", "cmdRemoveIncludeFolder"};
// Qt compares object names with case, so the capital F of "FraExcludeFolders" matters to whoever
// looks the frame up by name.
const SideNames ExcludeNames = {"fraExclude",          "fraExcludeFiles",       "txtFileToExclude",
                                "cmdAddExclude",       "lstExcludeList",        "cmdRemoveExclude",
                                "FraExcludeFolders",   "txtFolderToExclude",    "cmdAddFolderExclude",
                                "lstExcludeFolderList", "cmdRemoveFolderExclude"};

QToolButton *pictureButton(const QPixmap &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    return button;
}

// Settings are held as 1 and 0, the form in which they are saved.
int checkValue(const QCheckBox *box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace

// The sides are built and connected in separate steps: their switches are created in between, and
// connectSide needs the buttons, boxes and lists that buildSide stores. Positions are in twips,
// 1440 to the inch, so 15 make one pixel at 96 dots per inch.
FileOptions::FileOptions(QWidget *parent)
    : OptionPageShell(QStringLiteral("FileOptions"), QSize(5640, 4365), parent)
{
    placeHeading(QStringLiteral("File Options"), 0, QRect(45, 15, 480, 480), QRect(630, 120, 1425, 255),
                 PageIcons::file());
    buildSide(m_include, true);
    buildSide(m_exclude, false);
    // The check boxes stand over the borderless side frames, so they are made last.
    auto check = [this](const char *name, const QString &caption, const QRect &twips) {
        return place(new QCheckBox(caption, this), QString::fromLatin1(name), twips, KeepBoth);
    };
    chkSkipOpenFiles = check("chkSkipOpenFiles", QStringLiteral("Skip locked files"), QRect(240, 525, 1695, 252));
    chkIncludeVolumeName =
        check("chkIncludeVolumeName", QStringLiteral("Include volume name"), QRect(2955, 195, 1812, 252));
    chkResetArchived = check("chkResetArchived", QStringLiteral("Reset archived"), QRect(2955, 525, 1695, 252));
    chkIncludeList = check("chkIncludeList", QStringLiteral("Include only list"), QRect(240, 840, 1410, 252));
    chkExcludeList = check("chkExcludeList", QStringLiteral("Exclude list"), QRect(2955, 855, 1125, 252));

    for (QCheckBox *box : {chkSkipOpenFiles, chkIncludeVolumeName, chkResetArchived})
        connect(box, &QCheckBox::toggled, this, &FileOptions::markChanged);
    // The side is enabled before the signal goes out, so a listener finds it in its new state. The
    // exclude switch below has no such signal.
    connect(chkIncludeList, &QCheckBox::toggled, this, [this](bool ticked) {
        enableSide(m_include, ticked);
        emit IncludeListChanged();
        markChanged();
    });
    connect(chkExcludeList, &QCheckBox::toggled, this, [this](bool ticked) {
        enableSide(m_exclude, ticked);
        markChanged();
    });
    connectSide(m_include, true);
    connectSide(m_exclude, false);
    finishConstruction();
}

// Creates the controls of one side and stores them in side. The two sides differ in names and a
// few positions; the captions, sizes and nesting are shared.
void FileOptions::buildSide(Side &side, bool include)
{
    const SideNames &n = include ? IncludeNames : ExcludeNames;
    const int frameLeft = include ? 135 : 2850;
    const int frameWidth = include ? 2565 : 2610;
    const int innerLeft = include ? 60 : 120;
    // The exclude side's boxes and add buttons stand 15 twips lower, its folder frame 15
    // twips higher.
    const int boxTop = include ? 255 : 270;
    const int addTop = include ? 270 : 285;
    // The file group ends at 225 + 1545 = 1770. The exclude side's folder group starts right there
    // and the include side's 15 twips lower; both end within the frame's height of 3375, at 3315
    // and 3330.
    const int foldersTop = include ? 1785 : 1770;

    side.frame = place(new QFrame(this), QString::fromLatin1(n.frame), QRect(frameLeft, 900, frameWidth, 3375),
                       KeepNone);
    side.frame->setFrameShape(QFrame::NoFrame);
    // Makes one group of box, add button, list and remove button. The pointers come in by
    // reference, so the call fills the members of side directly.
    auto group = [&](const char *name, const QString &caption, int top, QLineEdit *&box, const char *boxName,
                     QToolButton *&add, const char *addName, QListWidget *&list, const char *listName,
                     QToolButton *&remove, const char *removeName) {
        // Children of the side frame, so left and top count from that frame and not from the page.
        auto *frame = place(new QGroupBox(caption, side.frame), QString::fromLatin1(name),
                            QRect(innerLeft, top, 2415, 1545), KeepNone);
        box = place(new QLineEdit(frame), QString::fromLatin1(boxName), QRect(60, boxTop, 1950, 315), KeepHeight);
        add = place(pictureButton(PageIcons::add(), frame), QString::fromLatin1(addName), QRect(2055, addTop, 300, 285),
                    KeepBoth);
        list = place(new QListWidget(frame), QString::fromLatin1(listName), QRect(60, 630, 1950, 840), KeepHeight);
        remove = place(pictureButton(PageIcons::remove(), frame), QString::fromLatin1(removeName),
                       QRect(2055, 630, 300, 285), KeepBoth);
        return frame;
    };
    side.filesFrame = group(n.filesFrame, QStringLiteral("Files"), 225, side.fileBox, n.fileBox, side.addFile,
                            n.addFile, side.fileList, n.fileList, side.removeFile, n.removeFile);
    side.foldersFrame = group(n.foldersFrame, QStringLiteral("Folders"), foldersTop, side.folderBox, n.folderBox,
                              side.addFolder, n.addFolder, side.folderList, n.folderList, side.removeFolder,
                              n.removeFolder);
    // Designed switched off: the inner frames and everything in them disabled.
    enableSide(side, false);
}

void FileOptions::connectSide(Side &side, bool include)
{
    // The include side also tells its host; its remove buttons mark the change even when
    // nothing was selected, the exclude side's only when an entry went.
    const std::pair<QToolButton *, QLineEdit *> adds[] = {{side.addFile, side.fileBox},
                                                          {side.addFolder, side.folderBox}};
    // Same order as adds: index 0 is files and index 1 is folders. The loop takes the box from one
    // table and the list from the other, so the rows have to match.
    const std::pair<QToolButton *, QListWidget *> removes[] = {{side.removeFile, side.fileList},
                                                               {side.removeFolder, side.folderList}};
    for (int i = 0; i < 2; ++i) {
        QLineEdit *box = adds[i].second;
        QListWidget *list = removes[i].second;
        // box and list are captured by value because they are locals of the loop and are gone when
        // the button is clicked.
        connect(adds[i].first, &QToolButton::clicked, this, [this, include, box, list] {
            // The change is marked even when the box was empty and nothing was added.
            addEntries(box, list);
            if (include)
                emit IncludeListChanged();
            markChanged();
        });
        connect(removes[i].first, &QToolButton::clicked, this, [this, include, list] {
            const QList<QListWidgetItem *> selected = list->selectedItems();
            if (selected.isEmpty() && !include)
                return;
            // Deleting a QListWidgetItem also takes it out of its list. The list allows one
            // selected row by default, so the first is the whole selection.
            if (!selected.isEmpty())
                delete selected.first();
            if (include)
                emit IncludeListChanged();
            markChanged();
        });
    }
}

// Sets the state on the inner controls as well as the frames. A Qt widget that was disabled itself
// stays disabled when its parent is enabled, so switching the outer frame alone would not bring
// them back.
void FileOptions::enableSide(const Side &side, bool enabled)
{
    const QList<QWidget *> controls = {side.frame,      side.filesFrame, side.foldersFrame, side.fileBox,
                                       side.folderBox,  side.fileList,   side.folderList,   side.addFile,
                                       side.removeFile, side.addFolder,  side.removeFolder};
    for (QWidget *control : controls)
        control->setEnabled(enabled);
}

void FileOptions::addEntries(QLineEdit *box, QListWidget *list)
{
    // A typed "|" would split the entry on the next load: the parts go in as entries of
    // their own now, empty parts left out.
    if (box->text().isEmpty())
        return;
    // With "|" as separator, "*.tmp||*.bak" adds two entries, and a lone "|" adds none but still
    // empties the box. Spaces around an entry are kept.
    list->addItems(box->text().split(ListSeparator, Qt::SkipEmptyParts));
    box->clear();
}

// Returns the entries from top to bottom, which is also the order in which they are saved and
// matched.
QStringList FileOptions::entries(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// Splitting an empty string gives one empty part, which would show as a blank row; it is turned
// into an empty list here. Empty parts inside a text are kept, so "a||b" gives three entries.
QStringList FileOptions::splitList(const QString &text)
{
    return text.isEmpty() ? QStringList() : text.split(ListSeparator);
}

// A separator is added only once there is text before it. Entries "a", "" and "b" give "a||b", but
// "" and "a" give just "a", so empty entries at the start leave no trace.
QString FileOptions::joinList(const QStringList &entries)
{
    QString joined;
    for (const QString &entry : entries) {
        if (!joined.isEmpty())
            joined += ListSeparator;
        joined += entry;
    }
    return joined;
}

// Replaces the old content. Filling a list neither marks the configuration changed nor tells the
// host, so a caller that needs either has to do it.
void FileOptions::fillList(QListWidget *list, const QString &text)
{
    list->clear();
    list->addItems(splitList(text));
}

int FileOptions::SkipOpenFiles() const
{
    return checkValue(chkSkipOpenFiles);
}

// Any value but 0 ticks the box, so 5 is read back as 1. The toggled signal comes only when the
// state changes, so setting the present value again doesn't mark a change.
void FileOptions::setSkipOpenFiles(int value)
{
    chkSkipOpenFiles->setChecked(value != 0);
}

int FileOptions::ResetArchived() const
{
    return checkValue(chkResetArchived);
}

void FileOptions::setResetArchived(int value)
{
    chkResetArchived->setChecked(value != 0);
}

int FileOptions::IncludeVolumeName() const
{
    return checkValue(chkIncludeVolumeName);
}

void FileOptions::setIncludeVolumeName(int value)
{
    chkIncludeVolumeName->setChecked(value != 0);
}

int FileOptions::IncludeList() const
{
    return checkValue(chkIncludeList);
}

// A change of state runs the same steps as a click: the side is enabled or disabled, the host is
// told and the configuration is marked changed.
void FileOptions::setIncludeList(int value)
{
    chkIncludeList->setChecked(value != 0);
}

int FileOptions::ExcludeList() const
{
    return checkValue(chkExcludeList);
}

void FileOptions::setExcludeList(int value)
{
    chkExcludeList->setChecked(value != 0);
}

// Covers the file list alone; the folder list has no accessor of this kind and is handled by
// LoadSettings and SaveSettings.
QString FileOptions::IncludeListText() const
{
    return joinList(entries(m_include.fileList));
}

void FileOptions::setIncludeListText(const QString &value)
{
    fillList(m_include.fileList, value);
}

QString FileOptions::ExcludeListText() const
{
    return joinList(entries(m_exclude.fileList));
}

void FileOptions::setExcludeListText(const QString &value)
{
    fillList(m_exclude.fileList, value);
}

// If the configuration can't be read, the page keeps what it showed before.
void FileOptions::LoadSettings(const QString &pZVBFile)
{
    const auto file = readConfiguration(pZVBFile);
    if (!file)
        return;
    // The switches first, so that a switched-on side is enabled before its lists fill.
    setSkipOpenFiles(readFlag(*file, FileSection, QStringLiteral("SkipOpenFiles")));
    setResetArchived(readFlag(*file, FileSection, QStringLiteral("ResetArchived")));
    setIncludeVolumeName(readFlag(*file, FileSection, QStringLiteral("IncludeVolumeName")));
    setIncludeList(readFlag(*file, FileSection, QStringLiteral("IncludeList")));
    // Lists are read whole: one cut at the profile buffer would be saved back cut.
    fillList(m_include.fileList, file->value(FileSection, QStringLiteral("IncludeListText")));
    fillList(m_include.folderList, file->value(FileSection, QStringLiteral("IncludeFolderListText")));
    // Ticking the switch above may already have sent this signal, but with the lists still holding
    // their old entries. Sending it here lets the host see the loaded ones.
    emit IncludeListChanged();
    setExcludeList(readFlag(*file, FileSection, QStringLiteral("ExcludeList")));
    fillList(m_exclude.fileList, file->value(FileSection, QStringLiteral("ExcludeListText")));
    fillList(m_exclude.folderList, file->value(FileSection, QStringLiteral("ExcludeFolderListText")));
}

// Uses the same keys as LoadSettings; a new setting has to be added to both. Lists are written
// even when their switch is off, so the entries are there again when the side is ticked later.
void FileOptions::SaveSettings(IniFile &document)
{
    auto write = [&](const char *key, const QString &value) {
        document.setValue(FileSection, QString::fromLatin1(key), value);
    };
    write("SkipOpenFiles", QString::number(SkipOpenFiles()));
    write("ResetArchived", QString::number(ResetArchived()));
    write("IncludeVolumeName", QString::number(IncludeVolumeName()));
    write("IncludeList", QString::number(IncludeList()));
    write("IncludeListText", IncludeListText());
    write("IncludeFolderListText", joinList(entries(m_include.folderList)));
    write("ExcludeList", QString::number(ExcludeList()));
    write("ExcludeListText", ExcludeListText());
    write("ExcludeFolderListText", joinList(entries(m_exclude.folderList)));
}

// Adds to the text already in masks. With "|" as separator, "*.a" and a list of "*.b" and "*.c"
// give "*.a|*.b|*.c"; an empty list leaves the text unchanged.
void FileOptions::appendMasks(const QListWidget *list, QString &masks)
{
    for (const QString &entry : entries(list)) {
        if (!masks.isEmpty())
            masks += ListSeparator;
        masks += entry;
    }
}

// Carries the locked-file choice and the file lists over to the engine; folder entries are not
// among the masks.
void FileOptions::SetXZip(ZipEngine &engine)
{
    // The two switches have opposite meanings: skipping set to 1 gives false here, and 0 gives
    // true.
    engine.setTakeLockedFiles(SkipOpenFiles() == 0);
    if (ExcludeList() != 0) {
        // The engine's present masks are read, extended and set again, so masks from elsewhere
        // survive. A second call on the same engine would append this page's entries once more.
        QString masks = engine.ExcludeFileMasks();
        appendMasks(m_exclude.fileList, masks);
        engine.setExcludeFileMasks(masks);
    }
    if (IncludeList() != 0) {
        QString masks = engine.IncludeFileMasks();
        appendMasks(m_include.fileList, masks);
        engine.setIncludeFileMasks(masks);
    }
}

// Returns true when a rule is broken, not when the page is in order.
bool FileOptions::Validate(bool ShowMessage, bool SetFocus)
{
    constexpr int PageNumber = 1;
    constexpr int WizardStep = 6;
    // The fields of both sides are painted valid first, so marks from an earlier check disappear
    // once the cause is gone.
    for (const Side *side : {&m_include, &m_exclude}) {
        for (QWidget *field : QList<QWidget *>{side->fileBox, side->folderBox, side->fileList, side->folderList})
            paintValid(*field);
    }
    bool failed = false;
    // One entry in either list is enough. An unticked side may be empty, because its lists are not
    // used.
    if (IncludeList() != 0 && m_include.fileList->count() == 0 && m_include.folderList->count() == 0) {
        failRule({m_include.fileList, m_include.folderList}, m_include.fileBox,
                 QStringLiteral("You must supply an Include List!"), ShowMessage, SetFocus, PageNumber, WizardStep);
        failed = true;
    }
    // Checked even when the include side has already failed, so both sides get marked in one pass.
    if (ExcludeList() != 0 && m_exclude.fileList->count() == 0 && m_exclude.folderList->count() == 0) {
        failRule({m_exclude.fileList, m_exclude.folderList}, m_exclude.fileBox,
                 QStringLiteral("You must supply an Exclude List!"), ShowMessage, SetFocus, PageNumber, WizardStep);
        failed = true;
    }
    return failed;
}

// Both pattern and name are put in lower case, so "*.TXT" and "a.txt" compare as equal in case.
// The first match ends the search, and an empty list matches nothing.
bool FileOptions::matchesAny(const QListWidget *list, const QString &sFilename)
{
    const QString name = sFilename.toLower();
    for (const QString &entry : entries(list)) {
        if (WildcardPattern::matches(entry.toLower(), name))
            return true;
    }
    return false;
}

// Looks at the folder patterns without asking whether the include side is ticked. An empty list
// gives false, so a caller has to check IncludeList before reading false as "leave this out".
bool FileOptions::IsIncluded(const QString &sFilename) const
{
    return matchesAny(m_include.folderList, sFilename);
}

// Works like IsIncluded and independently of it: a name can match both sides, and which of them
// wins is up to the caller.
bool FileOptions::IsExcluded(const QString &sFilename) const
{
    return matchesAny(m_exclude.folderList, sFilename);
}
