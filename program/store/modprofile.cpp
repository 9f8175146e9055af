#include "program/store/modprofile.h"

#include "platform/clock/clock.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/ole/componenterror.h"
#include "platform/ole/variantconvert.h"
#include "platform/profile/inifile.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/nativename.h"
#include "platform/system/shownname.h"
#include "program/schedule/configurationlist.h"
#include "program/store/mainwindowlink.h"
#include "program/store/namedcontrols.h"
#include "program/store/ownfolders.h"
#include "program/store/optionpage.h"
#include "program/store/programkeys.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"
#include "program/store/runstate.h"
#include "program/store/systemhelpers.h"
#include "program/ui/mmanipulatemsgbox.h"

#include <QFileInfo>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

namespace modProfile {

namespace {

// The profile functions read through a buffer of 255 characters, the last one the
// terminating zero.
constexpr qsizetype ValueBuffer = 254;
// Entry numbers are 16-bit.
constexpr int MaxEntries = 32766;

const QString source = QStringLiteral("modProfile");
const QString Backup = QStringLiteral("Backup");
const QString Destination = QStringLiteral("Destination");
const QString Entries = QStringLiteral("Entries");
const QString Template = QStringLiteral("Template");
const QString Description = QStringLiteral("Description");
const QString Status = QStringLiteral("Status");
const QString NeverRun = QStringLiteral("Never Run ");

QPointer<QWidget> m_Form;


// Cut to the buffer without splitting a character that takes two UTF-16 units.
QString readValue(const IniFile &file, const QString &section, const QString &key)
{
    QString value = file.value(section, key);
    if (value.size() > ValueBuffer)
        value.truncate(value.at(ValueBuffer - 1).isHighSurrogate() ? ValueBuffer - 1 : ValueBuffer);
    return value;
}

// A check value: a stored number that is no whole number of the range, or none, clears.
int storedCheckValue(const QString &stored)
{
    return Profile::toWhole(stored).value_or(0);
}

// Paths are read whole: a path may be longer than the profile buffer, and one cut there
// would name another file and be saved back cut.
QString readPath(const IniFile &file, const QString &section, const QString &key)
{
    return file.value(section, key);
}

// The configuration's name: the file name without its extension (the last four characters).
QString configurationName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.left(qMax<qsizetype>(0, name.size() - 4));
}

QWidget &control(const QWidget &form, const char *name)
{
    return NamedControls::require(&form, QString::fromLatin1(name));
}

// Has the folder tree read its folders again.
void enumerateFolders(QWidget &tree)
{
    if (!QMetaObject::invokeMethod(&tree, "Enumerate"))
        throw ComponentError(438, QStringLiteral("Object doesn't support this property or method (Enumerate)"),
                             source);
}

class InitializeScope
{
public:
    InitializeScope() { InInitialize = true; }
    ~InitializeScope() { InInitialize = false; }
};

void loadDestination(QWidget &form, const IniFile &file)
{
    using namespace NamedControls;
    auto read = [&](const QString &key) { return readValue(file, Destination, key); };
    auto path = [&](const QString &key) { return readPath(file, Destination, key); };

    if (const QString base = path(QStringLiteral("BaseDir")); !base.isEmpty())
        setText(control(form, "txtDest"), base);
    setText(control(form, "txtFileName"), path(QStringLiteral("FileName")));
    const QString keepLast = read(QStringLiteral("KeepLast"));
    setText(control(form, "KeepLast"), keepLast.isEmpty() ? QStringLiteral("0") : keepLast);
    // A missing key reads as "0"; a key present but empty changes nothing.
    const QString ifExist = file.contains(Destination, QStringLiteral("IfExist"))
        ? read(QStringLiteral("IfExist")) : QStringLiteral("0");
    if (!ifExist.isEmpty()) {
        if (const std::optional<qint32> index = Profile::toWhole(ifExist))
            setListIndex(control(form, "cmbIfExist"), *index);
    }
    setCheckValue(control(form, "chkCustom"), storedCheckValue(read(QStringLiteral("CustomDir"))));
    if (const QString custom = path(QStringLiteral("CustomName")); !custom.isEmpty())
        setText(control(form, "txtCusDir"), custom);
    if (read(QStringLiteral("And")) == u"True")
        selectOption(control(form, "optAnd"));
    if (read(QStringLiteral("Or")) == u"True")
        selectOption(control(form, "optOr"));
    setCheckValue(control(form, "chkDated"), storedCheckValue(read(QStringLiteral("DatedDirectories"))));
    if (const QString separator = read(QStringLiteral("DateSeperator")); !separator.isEmpty())
        selectListText(control(form, "cmbSep"), separator);
}

void loadEntries(QWidget &form, const IniFile &file)
{
    QWidget &list = control(form, "lstSource");
    for (int number = 1; number <= MaxEntries; ++number) {
        const QString entry = NativeName::fromStorable(readPath(file, Entries, QString::number(number)));
        if (entry.isEmpty())
            break;
        NamedControls::addItem(list, entry);
    }
}

// The status the saved configuration carries: from the main window, the status shown in
// the configuration list for this configuration, its own one where the row shows it
// queued or unfinished (the queue and a run cut short are the program's, not the
// configuration's), kept from the old file
// when the list does not show it; from the wizard, a configuration that never ran.
void writeStatus(IniFile &document, const QWidget &form, const QString &path)
{
    if (form.objectName() == u"frmWizard") {
        document.setValue(Backup, Status, NeverRun);
        return;
    }
    if (form.objectName() != u"frmMain")
        return;
    QWidget &list = control(form, "lvConfig");
    if (const int row = NamedControls::findItem(list, configurationName(path)); row >= 0) {
        const QString shown = NamedControls::itemText(list, row, 1);
        const bool own = shown == ConfigurationList::Queued || shown == ConfigurationList::Unfinished;
        document.setValue(Backup, Status, own ? ConfigurationList::ownStatus(path) : shown);
    }
}

void writeDestination(IniFile &document, const QWidget &form)
{
    using namespace NamedControls;
    auto write = [&](const char *key, const QString &value) {
        document.setValue(Destination, QString::fromLatin1(key), value);
    };
    const QString destination = text(control(form, "txtDest"));
    write("Required", QString::number(checkValue(control(form, "chkRequired"))));
    write("Destination", destination);
    write("FileName", text(control(form, "txtFileName")));
    write("KeepLast", text(control(form, "KeepLast")));
    write("IfExist", QString::number(listIndex(control(form, "cmbIfExist"))));
    write("CustomDir", QString::number(checkValue(control(form, "chkCustom"))));
    write("CustomName", text(control(form, "txtCusDir")));
    write("And", VariantConvert::boolText(optionValue(control(form, "optAnd"))));
    write("Or", VariantConvert::boolText(optionValue(control(form, "optOr"))));
    write("DateSeperator", text(control(form, "cmbSep")));
    write("DatedDirectories", QString::number(checkValue(control(form, "chkDated"))));
    write("BaseDir", destination);
}

// Writes the source list as the keys "1", "2", ...; the first entry that cannot be
// stored is returned in refused.
bool writeEntries(IniFile &document, const QWidget &form, QString *refused)
{
    const QWidget &list = control(form, "lstSource");
    const int count = qMin(NamedControls::itemCount(list), MaxEntries);
    for (int row = 0; row < count; ++row) {
        const QString entry = NamedControls::itemText(list, row);
        if (!document.setValue(Entries, QString::number(row + 1), NativeName::storable(entry))) {
            *refused = NativeName::readable(entry);
            return false;
        }
    }
    return true;
}

// Builds the whole file from the window and writes it in place of the old one. Returns
// what failed, or the empty text when the file was written.
QString writeConfiguration(QWidget &form, const QString &path, bool isTemplate, bool exists)
{
    IniFile document;
    if (isTemplate) {
        document.setValue(Template, Description, NamedControls::text(control(form, "txtDescription")));
    } else {
        writeStatus(document, form, path);
        ScheduleShare::Save(document, &form);
        // What the configuration's runs left stays from the main window; the wizard
        // starts a configuration afresh.
        if (exists && form.objectName() == u"frmMain")
            ProgramKeys::carryOver(IniFile::load(path), document);
        writeDestination(document, form);
        QString refused;
        if (!writeEntries(document, form, &refused))
            return QStringLiteral("Cannot save the entry \"") + refused + QStringLiteral("\".");
    }
    const QList<OptionPage *> pages = OptionPage::inStoreOrder(m_Form.data());
    for (OptionPage *page : pages)
        page->SaveSettings(document);
    if (QString why; !FileWriter::write(document, path, why))
        return QStringLiteral("Cannot write ") + path + (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + u'.';
    for (OptionPage *page : pages)
        page->SettingsSaved(path);
    return {};
}

// A queued configuration whose next run the save changed (made Manual, deferred, moved
// to another time) is no longer due: it leaves the queue, and its new schedule decides.
void requeue(const QString &name, const clsScheduleInfo::NextRun &before, const clsScheduleInfo::NextRun &after)
{
    auto *list = qobject_cast<QTreeWidget *>(NamedControls::find(ProgramWindows::mainWindow(), QStringLiteral("lvConfig")));
    if (!list || before.text == after.text)
        return;
    for (QTreeWidgetItem *row : list->findItems(name, Qt::MatchExactly, ConfigurationList::Name))
        ConfigurationList::leaveQueue(*row);
}

void selectConfiguration(const QString &name)
{
    QWidget *list = NamedControls::find(ProgramWindows::mainWindow(), QStringLiteral("lvConfig"));
    if (!list)
        return;
    if (const int row = NamedControls::findItem(*list, name); row >= 0)
        NamedControls::selectItem(*list, row);
}

// The last line of a box that says why a save failed.
QString notSaved(bool isTemplate)
{
    return isTemplate ? QStringLiteral("\nThe template was not saved.") : QStringLiteral("\nThe configuration was not saved.");
}

} // namespace

QString GetProfileString(const QString &i_ApplicationName, const QString &i_KeyName, const QString &sZVBFile)
{
    return readValue(IniFile::load(sZVBFile), i_ApplicationName, i_KeyName);
}

QString GetProfileString(const IniFile &file, const QString &i_ApplicationName, const QString &i_KeyName)
{
    return readValue(file, i_ApplicationName, i_KeyName);
}

double GetProfileValue(const QString &i_ApplicationName, const QString &i_KeyName, const QString &sZVBFile)
{
    return Profile::toNumber(GetProfileString(i_ApplicationName, i_KeyName, sZVBFile));
}

void Initialize(QWidget *pForm, const QString &pZVBFile, bool pNoFiles, bool pTemplate)
{
    InitializeScope scope;
    modCommon::ShowStatus(QStringLiteral("Loading Configuration..."));
    const bool isMain = pForm->objectName() == u"frmMain";
    const IniFile file = IniFile::load(pZVBFile);

    if (pTemplate) {
        const QString description = readValue(file, Template, Description);
        if (pForm->objectName() == u"frmTemplate")
            NamedControls::setText(control(*pForm, "txtDescription"), description);
    } else if (!pNoFiles) {
        NamedControls::clearItems(control(*pForm, "lstSource"));
        enumerateFolders(control(*pForm, "dirSource"));
    }

    if (!pTemplate) {
        // The schedule is shown in the main window's own controls: loading a file into
        // another window (the wizard's quick backup) must not replace the schedule of
        // the configuration open there.
        if (isMain)
            ScheduleShare::Load(pZVBFile, true);
        const QString status = readValue(file, Backup, Status);
        if (isMain)
            NamedControls::setCheckValue(control(*pForm, "chkDeferred"), status == u"Deferred" ? 1 : 0);
        // Whether or not the box changed, the schedule's controls follow it.
        if (QWidget *panel = isMain ? NamedControls::find(pForm, QStringLiteral("picWhen")) : nullptr)
            QMetaObject::invokeMethod(panel, "ShowDeferredState");
        loadDestination(*pForm, file);
    }

    for (OptionPage *page : OptionPage::inStoreOrder(pForm))
        page->LoadSettings(pZVBFile);

    if (!pNoFiles && !pTemplate)
        loadEntries(*pForm, file);

    if (isMain) {
        if (MainWindowLink *link = MainWindowLink::find()) {
            link->SetWithIni();
            link->SetCaption();
        }
    }
    modCommon::ShowStatus(QStringLiteral("Ready..."));
}

bool SaveChanges(QWidget *pForm, const QString &pZVBFile, bool pTemplate)
{
    if (pZVBFile.isEmpty())
        return false;
    m_Form = pForm;
    modCommon::ShowStatus(QStringLiteral("Saving Configuration..."));

    const bool exists = QFileInfo::exists(pZVBFile);
    // The folder made is held while the configuration is written in it.
    std::unique_ptr<SharedFolderFile::Folder> folder;
    if (!exists) {
        if (!pTemplate
            && MManipulateMsgBox::MessageBox(pForm, ShownName::escaped(pZVBFile) + QStringLiteral(" does not exist.  Do you wish to create it?"),
                                             MsgBoxStyle::YesNo, {}, true) != MsgBoxStyle::Yes) {
            modCommon::ShowStatus(QStringLiteral("Ready..."));
            return false;
        }
        // A fresh program folder has neither "Configurations" nor its "Templates". A folder
        // that may not be used is said in this one box.
        const QString what = pTemplate ? QStringLiteral("The templates folder") : QStringLiteral("The configuration's folder");
        if (const QString why = OwnFolders::make(QFileInfo(pZVBFile).path(), what, folder, RefusalNotice::Box::NotShown);
            !why.isEmpty()) {
            modCommon::ShowStatus(QStringLiteral("Ready..."));
            SystemMessageBox::show(pForm, ShownName::escaped(why) + notSaved(pTemplate),
                                   MsgBoxStyle::OKOnly | MsgBoxStyle::Critical);
            return false;
        }
    }

    const bool scheduled = !pTemplate && pForm->objectName() == u"frmMain";
    // Both next runs are reckoned from one moment: a save that takes the clock past a run's
    // time is no change of its schedule.
    const QDateTime savedAt = Clock::now();
    const clsScheduleInfo::NextRun before =
        scheduled ? ConfigurationList::NextRunOf(pZVBFile, savedAt) : clsScheduleInfo::NextRun{};
    QString failure;
    {
        CWaitCursor wait;
        wait.ShowCursor(Qt::WaitCursor);
        failure = writeConfiguration(*pForm, pZVBFile, pTemplate, exists);
    }
    modCommon::ShowStatus(QStringLiteral("Ready..."));
    if (!failure.isEmpty()) {
        SystemMessageBox::show(pForm, failure + notSaved(pTemplate), MsgBoxStyle::OKOnly | MsgBoxStyle::Critical);
        return false;
    }

    RunState::ConfigChanged = false;
    // The saved configuration's row is selected before the list refreshes the selected
    // row, so that the row refreshed is the one just saved.
    if (scheduled)
        requeue(configurationName(pZVBFile), before, ConfigurationList::NextRunOf(pZVBFile, savedAt));
    if (!pTemplate)
        selectConfiguration(configurationName(pZVBFile));
    if (MainWindowLink *link = MainWindowLink::find())
        link->ZVBFileList(true);
    return true;
}

QWidget *GetControl(const QString &sName)
{
    return NamedControls::find(m_Form, sName);
}

} // namespace modProfile
