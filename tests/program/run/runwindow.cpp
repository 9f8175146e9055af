/*
 * Gives the run tests their surroundings: files and archives read back partly through Python, so
 * that the program's own readers do not vouch for its writers, drives made by hand, recorded
 * message boxes and a main window. FakeDrives and MessageRecorder work by installing themselves in
 * hooks the whole test program shares. RunWindow clears the shared RunState flags before it makes
 * the window and again at its end, when it also removes the drives. Drives are therefore installed
 * after the RunWindow exists and last no longer than it.
 */
#include "tests/program/run/runwindow.h"

#include "platform/dialogs/dialogrunner.h"
#include "platform/profile/inifile.h"
#include "program/run/archivename.h"
#include "program/run/archiverecord.h"
#include "program/mainwindow/frmmain.h"
#include "program/store/namedcontrols.h"
#include "program/store/runstate.h"
#include "program/ui/listview.h"

#include "tests/program/run/childprogram.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testdriveinfo.h"
#include "tests/testmain/testenvironment.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

namespace RunFiles {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    // The marker tells a file that cannot be read from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList listing(const QString &folder)
{
    // Hidden brings in names that begin with a dot on Unix, such as those hiddenName looks for.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = char(generator.generate());
    return bytes;
}

int tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(ChildProgram::GuardMilliseconds);
    // A program that never started has not crashed either, so the exit status alone would not
    // tell; the error is asked as well.
    return process.exitStatus() == QProcess::NormalExit && process.error() != QProcess::FailedToStart
               ? process.exitCode()
               : -1;
}

QString stored(const QString &file, const QString &section, const QString &key)
{
    QProcess process;
    // With interpolation off, a percent sign in a value is read as it stands. The fallback covers
    // a missing section or file as well as a missing key, and trimmed() takes off the line end
    // that print adds.
    process.start(TestEnvironment::python(), {"-c",
                                              "import configparser,sys\n"
                                              "c=configparser.ConfigParser(interpolation=None)\n"
                                              "c.read(sys.argv[1],encoding='utf-8')\n"
                                              "print(c.get(sys.argv[2],sys.argv[3],fallback='(none)'))",
                                              file, section, key});
    process.waitForFinished(ChildProgram::GuardMilliseconds);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void recordOwn(const QString &configuration, const QString &archive, const QStringList &paths)
{
    QStringList identities;
    for (const QString &path : paths)
        identities << ArchiveRecord::identify(path);
    // The old entries go and the new one comes within a single rewrite; apply is not reached when
    // startEmpty returns false.
    Profile::rewrite(configuration, Profile::Missing::Create, [&](IniFile &file) {
        file.removeKey("Backup", ArchiveRecord::ArchivesKey);
        return ArchiveRecord::startEmpty(file) && ArchiveRecord::apply(file, {archive, identities, {}, {}});
    });
}

QStringList recordedIdentities(const QString &configuration)
{
    QStringList identities;
    const QString value = Profile::readString(configuration, "Backup", ArchiveRecord::ArchivesKey);
    // Entries are parted by semicolons, and the identities follow the first bar of each, parted by
    // commas: "a|x,y;b|z" gives x, y and z.
    for (const QString &entry : value.split(';', Qt::SkipEmptyParts))
        identities << entry.section('|', 1).split(',', Qt::SkipEmptyParts);
    // The elements that name the disk of an entry on a removable disk.
    identities.removeIf([](const QString &element) { return element.contains('='); });
    identities.sort();
    return identities;
}

QStringList identitiesOf(const QStringList &paths)
{
    QStringList identities;
    for (const QString &path : paths)
        identities << ArchiveRecord::identify(path);
    // The same order as recordedIdentities returns, so the two lists can be compared directly.
    identities.sort();
    return identities;
}

QStringList archivedNameBytes(const QString &archive)
{
    QProcess python;
    // Flag 0x800 marks a UTF-8 name. Other names zipfile has decoded as cp437, so encoding them
    // back gives the archive's own bytes. orig_filename is the name before zipfile adjusts it, and
    // hexadecimal carries any byte through the pipe unchanged.
    python.start(TestEnvironment::python(), {"-c", "import sys, zipfile\n"
                                                   "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                   "    print((i.orig_filename.encode('utf-8') if i.flag_bits & 0x800\n"
                                                   "           else i.orig_filename.encode('cp437')).hex())\n",
                                             archive});
    python.waitForFinished(ChildProgram::GuardMilliseconds);
    QStringList names = QString::fromLatin1(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QString hiddenName(const QString &configuration, const QString &archive, HiddenName which)
{
    const bool pending = which == HiddenName::Pending;
    const QString journal = configuration + QStringLiteral(".run");
    if (QFileInfo::exists(journal)) {
        const QString named = IniFile::load(journal).value(QStringLiteral("Run"), pending ? QStringLiteral("Temporary")
                                                                                       : QStringLiteral("Previous"));
        // A journal that does not give this name leaves it to the search beside the archive.
        if (!named.isEmpty())
            return named;
    }
    const QFileInfo info(archive);
    const QString name = info.fileName();
    // The last four characters are taken as the extension. Data.zip gives ".Data.", a question
    // mark for each character of the mark, then ".zip", or ".old.zip" for the old set. A question
    // mark stands for exactly one character, so the pattern for one kind does not match the other.
    const QString pattern = '.' + name.chopped(4) + '.' + QString(ArchiveName::MarkLength, '?') +
                            (pending ? QString() : QStringLiteral(".old")) + name.right(4);
    const QStringList found =
        info.dir().entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    return found.isEmpty() ? QString() : info.dir().filePath(found.first());
}

QString foreseeableMark(const QString &configuration)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QSysInfo::machineUniqueId());
    // The line ends keep the parts distinct: without them "ab" and "c" would hash like "a" and
    // "bc".
    hash.addData(QByteArrayView("\n"));
    hash.addData(QSysInfo::machineHostName().toUtf8());
    hash.addData(QByteArrayView("\n"));
    const QFileInfo file(configuration);
    const QString path = file.canonicalFilePath();
    // The canonical path is empty while the file does not exist; the absolute path then stands in.
    hash.addData(QFile::encodeName(path.isEmpty() ? file.absoluteFilePath() : path));
    return QString::fromLatin1(hash.result().toHex().left(ArchiveName::MarkLength));
}

} // namespace RunFiles

FakeDrives &FakeDrives::install()
{
    auto drives = std::make_unique<FakeDrives>();
    // Taken before the move, which hands over ownership but leaves the object where it is; good
    // while these drives stay installed.
    FakeDrives &installed = *drives;
    TestDriveInfo::install(std::move(drives));
    return installed;
}

DriveInfo &FakeDrives::add(const QString &root, DriveInfo::Kind kind, const QString &device, qint64 available)
{
    DriveInfo drive;
    drive.rootPath = root;
    drive.device = device;
    drive.kind = kind;
    drive.removable = kind == DriveInfo::Removable;
    drive.bytesAvailable = drive.bytesFree = available;
    // Capacity is twice the free space, so a drive added with 0 available has no capacity either.
    drive.bytesTotal = available * 2;
    mounts.append(drive);
    // A reference into the list, which the next add may move: finish with it before adding another
    // drive.
    return mounts.last();
}

MessageRecorder::MessageRecorder()
{
    // The handler holds this object's address, so the destructor must clear it. It clears to none
    // and does not bring back an earlier recorder's handler.
    TestDialogRunner::setHandler([this](QDialog &dialog) {
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        if (!box) {
            if (otherDialog)
                otherDialog(dialog);
            return int(QDialog::Rejected);
        }
        const QString defaultCaption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        const QString caption = box->windowTitle();
        boxes << (caption.isEmpty() || caption == defaultCaption ? QString() : caption + QStringLiteral(" | ")) +
                     box->text();
        icons << box->icon();
        // Called before the queue is looked at, so it can still queue the answer to this very box.
        if (onBox)
            onBox(boxes.last());
        if (!answers.isEmpty())
            return int(answers.takeFirst());
        if (box->escapeButton())
            return int(box->standardButton(box->escapeButton()));
        // A box with neither an escape nor a default button is answered with NoButton.
        return int(box->standardButton(box->defaultButton()));
    });
}

MessageRecorder::~MessageRecorder()
{
    TestDialogRunner::setHandler({});
}

RunWindow::RunWindow()
{
    RunState::InScheduled = false;
    RunState::InQuickBackup = false;
    RunState::InPreview = false;
    window = new frmMain;
    // The fake takes the place of the window's own CD page.
    delete window->findChild<QWidget *>(QStringLiteral("CDRWOptions"));
    cd = new FakeCDPage(window->TabPage(frmMain::TabOptions));
    // The window's first activation (which leaves no configuration selected) comes before
    // any test opens one, as it does long before a run.
    window->show();
    // This only asks for activation, which arrives as an event, so the events are processed before
    // the constructor returns.
    window->activateWindow();
    QCoreApplication::processEvents();
    // Handled once the activation is delivered.
    QCoreApplication::processEvents();
}

RunWindow::~RunWindow()
{
    // The pointer is null if a test has already deleted the window, and deleting null does
    // nothing. The drives are removed afterwards, so the closing window can still ask for them.
    delete window.data();
    TestDriveInfo::install(nullptr);
    RunState::InScheduled = false;
    RunState::InQuickBackup = false;
    RunState::InPreview = false;
}

void RunWindow::setDestination(const QString &folder, const QString &fileName, int ifExist, const QString &keepLast)
{
    // The controls are found by object name, so renaming one in the window breaks this. ifExist is
    // a position in the combo box, not its text.
    NamedControls::require<QLineEdit>(window, "txtDest").setText(folder);
    NamedControls::require<QLineEdit>(window, "txtFileName").setText(fileName);
    NamedControls::require<QComboBox>(window, "cmbIfExist").setCurrentIndex(ifExist);
    NamedControls::require<QLineEdit>(window, "KeepLast").setText(keepLast);
}

void RunWindow::addSource(const QString &path)
{
    NamedControls::addItem(NamedControls::require(window, "lstSource"), path);
}

bool RunWindow::selectConfiguration(const QString &name)
{
    // Rows are keyed by the configuration's name with a dot after it: "Retry." for Retry.
    QTreeWidgetItem *row = window->lvConfig->itemByKey(name + '.');
    if (!row)
        return false;
    // A row scrolled out of sight would have its place outside the viewport, and the click would
    // miss it.
    window->lvConfig->scrollToItem(row);
    // On the name, at the row's left: a long destination makes the row wider than the list.
    const QRect place = window->lvConfig->visualItemRect(row);
    QTest::mouseClick(window->lvConfig->viewport(), Qt::LeftButton, {}, QPoint(place.left() + 12, place.center().y()));
    // The row must be the whole selection; a second selected row gives false.
    return window->lvConfig->selectedItems() == QList<QTreeWidgetItem *>{row};
}

QStringList RunWindow::trace() const
{
    // A copy of the lines as they are now; later trace output does not reach it.
    QStringList lines;
    for (int row = 0; row < NamedControls::itemCount(*window->txTrace); ++row)
        lines << NamedControls::itemText(*window->txTrace, row);
    return lines;
}
