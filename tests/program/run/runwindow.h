#pragma once

#include <functional>

#include "platform/system/driveinfo.h"
#include "tests/program/disc/fakecdpage.h"
#include "tests/testmain/qtprinters.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

class frmMain;

// Files and tools of the run tests.
namespace RunFiles {
// Writes the bytes to the path, making its folder.
void write(const QString &path, const QByteArray &bytes);
// The file's bytes; "(missing)" when it cannot be read.
QByteArray read(const QString &path);
// The files of the folder, hidden ones too, by name.
QStringList listing(const QString &folder);
// Bytes that do not compress, the same for the same size.
QByteArray noise(int size);
// Runs a program to its end; its exit code, -1 when it crashed or did not start.
int tool(const QString &program, const QStringList &arguments);
// A key of a configuration file as Python's configparser reads it; "(none)" when absent.
QString stored(const QString &file, const QString &section, const QString &key);
// The names an archive holds, as their bytes in hexadecimal (Python's zipfile reads them:
// a name without the UTF-8 flag as the archive's bytes), sorted.
QStringList archivedNameBytes(const QString &archive);
// Makes the configuration's record own the files at the paths (its only entries), as
// written under the archive's path in the order given, the oldest first.
void recordOwn(const QString &configuration, const QString &archive, const QStringList &paths);
// The identities the configuration's record holds, sorted.
QStringList recordedIdentities(const QString &configuration);
// The identities of the files at the paths, sorted.
QStringList identitiesOf(const QStringList &paths);
// The hidden names a run of a configuration gives files beside its archive, whose mark is
// drawn anew for each run: the archive being written, and the old set moved aside.
enum class HiddenName { Pending, Previous };
// That name of the run under way, as its journal keeps it; once the run has no journal,
// the first file found beside the archive under such a name. Empty when there is none.
QString hiddenName(const QString &configuration, const QString &archive, HiddenName which);
// The mark earlier versions gave every run of the configuration on this machine, which
// anybody could work out: a hash of the machine's identity, its name and the
// configuration's path.
QString foreseeableMark(const QString &configuration);
} // namespace RunFiles

// Drives of a test: mounts given by hand; a path on none of them lies on an unknown drive.
class FakeDrives : public DriveInfoProvider
{
public:
    QList<DriveInfo> drives() const override { return mounts; }
    static FakeDrives &install();
    DriveInfo &add(const QString &root, DriveInfo::Kind kind, const QString &device = {}, qint64 available = 0);
    QList<DriveInfo> mounts;
};

// Answers the program's message boxes without showing them: each box is recorded as its
// text (a caption other than the default before it, with " | ") and answered with the next
// queued button, or with its escape or default button when none is queued.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();
    QStringList boxes;
    // The icon of each box, in the same order.
    QList<QMessageBox::Icon> icons;
    QList<QMessageBox::StandardButton> answers;
    // Shown every other modal dialog; it is then rejected.
    std::function<void(QDialog &)> otherDialog;
    // Told each message box's record before it is answered.
    std::function<void(const QString &)> onBox;
};

// The offscreen main window with a stand-in CD page on its Options tab in place of its own.
class RunWindow
{
public:
    RunWindow();
    ~RunWindow();

    // The To panel: destination folder, archive name, existing-file action, KeepLast.
    void setDestination(const QString &folder, const QString &fileName, int ifExist = 0, const QString &keepLast = "0");
    // Adds a row to the source list.
    void addSource(const QString &path);
    // Clicks the configuration's row in the configuration list; whether it is then the one
    // selected.
    bool selectConfiguration(const QString &name);
    // The run trace's lines, in order.
    QStringList trace() const;

    QPointer<frmMain> window;
    FakeCDPage *cd = nullptr;
};
