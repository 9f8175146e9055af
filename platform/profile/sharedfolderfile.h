#pragma once

#include "platform/profile/regularfile.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <ctime>
#include <functional>
#include <memory>

// Files the program writes by name. Another user who can write a folder may put there, at
// a name the program writes, a link to a file of the program's user, a named pipe that
// blocks the program and reads what it writes, or a file of his own. The folders on a
// path are opened one at a time, and a link (at a folder's name or the file's) in a
// folder others can write is never followed; a file in such a folder is only taken when
// it is a regular file of the program's user. Elsewhere a link is the user's own and is
// followed.
namespace SharedFolderFile {

// Why a path was not taken: what was refused (the file, or a folder on its path).
struct Refusal
{
    enum Kind {
        None,
        Link,
        NotRegular,
        OtherOwner,
        OpenFolder,
        OthersFolder,
        // A file others than the user (and root) may write: see RegularFile::othersCanWrite().
        WritableByOthers,
        // Another user's folder in a folder others can write, where he may have made it
        // before the program came to make it.
        OthersFolderInShared,
    };
    Kind kind = None;
    QString path;
    // Whether `path` is a folder on the way, not the file itself.
    bool onTheWay = false;
    // Whose `path` is, where that is why (OtherOwner, OthersFolder, OthersFolderInShared),
    // or whose a Link is when not the user's nor root's; -1 otherwise.
    qint64 owner = -1;
    // Who else may write the file (WritableByOthers), or the folder others can write that
    // the refusal is about (Link, NotRegular, OtherOwner, OpenFolder, OthersFolderInShared):
    // an ACL that lets him is named.
    RegularFile::Writers writers;

    bool refused() const { return kind != None; }
};

// Who besides the user (and root) can write the folder at `folder`; nobody when it is
// missing.
RegularFile::Writers othersCanWrite(const QString &folder);
// Why `path` is not to be opened as it stands, looked at without opening it: a link on
// its way in a folder others can write, or a file there not regular or another's.
Refusal refusal(const QString &path);
// Why the file at `path`, which the program would run or act on (a configuration, a
// template, a run's journal), is not to be trusted. Only the user's own (or root's) regular
// file is, that nobody else may write, reached through folders each the user's own or
// root's: another user's folder on the way is another user's whatever its mode
// (OthersFolder), and so is a link there of anyone but the user or root (Link). Refused
// too: a file not regular, another user's, one others may write (WritableByOthers), or one
// in a folder others can write that lacks the sticky bit, where anyone may put a file in
// place of the user's. A link where only the user can write is followed, and what it
// leads to judged the same way. None when trusted, or when nothing is there.
Refusal untrusted(const QString &path);
// Why the folder at `folder` may not hold the program's own files: a link on its way in a
// folder others can write that is not the user's own or root's, or another user's folder
// on its way or as itself. None when it may, or when it is missing (judged as far as it
// reaches).
Refusal ownFolderRefusal(const QString &folder);
// Why the folder at `folder`, where a backup writes its archive, may not be used: a link
// on its way in a folder others can write that is not the user's own or root's, or a
// folder on its way (or itself) that another user has in a folder others can write
// (OthersFolderInShared): he may have made it before the backup came to make it, and can
// take or change what is written in it. None when it may, or when it is missing (judged as
// far as it reaches).
Refusal destinationRefusal(const QString &folder);
// Where a folder may be made: only in a chain of the user's own (or root's) folders, as
// the program's own folders (its logs, configurations, templates) must be; in any folder
// the user may write but another user's folder in a folder others can write, as a backup's
// destination; or in any folder the user may write, as a restore's target the user named.
enum class Within { UsersOwn, Destination, AnyFolder };
// Makes the folder at `path` where it is missing, and every folder missing on its way, one
// level at a time from the root, each in the folder above it opened by descriptor: never
// through a link in a folder others can write that is not the user's own or root's; with
// UsersOwn never in, or as, another user's folder (OthersFolder); with Destination never in,
// or as, another user's folder in a folder others can write (OthersFolderInShared). With
// either, made for the user alone (no group nor others may write it, whatever the umask);
// with AnyFolder as the umask allows. False
// when it is not there to use afterwards: `refused` then says why when the program refused
// the way (errno ELOOP), errno the system's reason otherwise.
bool makeFolder(const QString &path, Refusal &refused, Within within = Within::UsersOwn);
// Opens `path` (a log of the user's) for writing (appended to, or emptied), creating it
// when missing (for the user alone to write, as SaveFile), into `file`, without ever
// waiting for it; never in another user's folder,
// nor through one on its way. False when it was not opened; `refused` then says why when
// the program refused it (nothing was opened or emptied).
bool openForWriting(QFile &file, const QString &path, bool append, Refusal &refused);
// Opens the regular file at `path` for reading into `file`, without ever waiting: false
// for a named pipe, a device, a link at the name in a folder others can write or a file
// that cannot be opened (see RegularFile::openForReading()).
bool openForReading(QFile &file, const QString &path);
// Opens the program's own file at `path` (a log) to be read, and where it may be written,
// emptied later through the same opening (empty()), whatever has its name by then.
// Without ever waiting; never through a link in a folder others can write, nor a file
// there that is not a regular file of the user's, nor in another user's folder or through
// one. False when not opened; `refused` then says why when the program refused it.
bool openOwnForReading(QFile &file, const QString &path, Refusal &refused);
// Empties the file openOwnForReading() opened: the file opened, never another that has
// taken its name since. False when it could not be emptied.
bool empty(QFile &file);
// Removes the file at `path` (a link itself, never what it leads to), never through a link
// on its way in a folder others can write, nor a file there that is another user's.
// Whether it was removed; errno tells why not (ELOOP for a link on the way, EPERM for
// another user's file).
bool remove(const QString &path);
// Whether a rename may replace a file that has the new name.
enum class Replacing { Replace, OnlyIfFree };
// Gives the file at `from` (a link itself, never what it leads to) the name `to` beside
// it, by a rename in their folder, never through a link on its way in a folder others can
// write, nor of a file there that is another user's. With OnlyIfFree, only while no file
// has the name `to`: a file another program put there meanwhile is never replaced. False
// with errno set (EEXIST when `to` is taken, EXDEV when the names lie in two folders).
bool rename(const QString &from, const QString &to, Replacing replacing);
// Which file a name leads to (a link itself, never what it leads to): another file put
// under the name has another device or number.
struct Identity
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    // A regular file, not a link, folder, named pipe or device.
    bool regular = false;
};

// Which file `file`, an opened one, is; exists is false when it is not open.
Identity identity(const QFile &file);

class FolderWalk;

// A folder opened once, by the rules above (never through a link on its way in a folder
// others can write), whose names are then reached through its descriptor alone: a folder
// put later in place of it, or of one on its path, changes nothing of what is done. It
// holds the folder, and so its disk, while it lives. A name is a file's name in the folder,
// without a folder of its own (EINVAL otherwise).
class Folder
{
public:
    explicit Folder(const QString &path);
    // Makes the folder at `path` where it is missing, with every folder missing on its way,
    // as makeFolder() does, and holds it open as it was made (or found): while this lives,
    // the door reaches the folder, and every path below it, through that descriptor, never
    // by the path again, so that whatever is put at its path or on its way meanwhile
    // changes nothing of what is done in it. Whether it is there to use: isOpen() and
    // refused() (why the way was refused), errno the system's reason otherwise.
    Folder(const QString &path, Within within);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    // The folder's path, as given (cleaned, absolute).
    QString path() const;
    // Whether it was opened; else refused() tells why when a link was on its way, errno
    // the system's reason otherwise.
    bool isOpen() const;
    const Refusal &refused() const;
    // Why it is not open, as the system's error number (ELOOP where refused() tells).
    int error() const;
    // A descriptor of its own of the folder (closed on exec), for work done in it by
    // descriptor; -1 when the folder is not open.
    int duplicate() const;
    // Whether the folder's path, walked again by its names, still leads to this folder:
    // false once it, or a folder on its way, was moved, removed or replaced by another.
    bool atItsPath() const;
    // Where the folder is now, as the system tells (after a move, its new path); empty
    // when that cannot be told, or the folder was removed or its disk unmounted.
    QString currentPath() const;
    // Gives the file at `from` the name `to`, as rename() does for two paths in the folder.
    bool renameFile(const QString &from, const QString &to, Replacing replacing) const;
    // Removes the file at `name`, as remove() does for a path in the folder.
    bool removeFile(const QString &name) const;
    // What has the name now; exists is false when nothing has it.
    Identity identity(const QString &name) const;
    // Opens the regular file at `name` for reading into `file`, never through a link at the
    // name, never waiting. False for anything else (errno EINVAL for no regular file).
    bool openForReading(QFile &file, const QString &name) const;
    // Gives the file at `from` (a link itself, never what it leads to) the second name `to`,
    // never over a file that has it (EEXIST), nor of another user's file in a folder others
    // can write (EPERM).
    bool linkFile(const QString &from, const QString &to) const;
    // Creates a new file at `name` (for the user alone to write, as SaveFile) and opens it
    // for writing into `file`: never through a link at the name, never over a file that has
    // it (EEXIST).
    bool createFile(QFile &file, const QString &name) const;
    // Whether names() gives the folders in the folder too.
    enum class Listing { NoFolders, WithFolders };
    // The names in the folder, read through its descriptor, that match the wildcard
    // `pattern` ("*", "?" and "[…]" as a shell takes them, hidden names too, "." and ".."
    // never), of anything but a folder unless asked (a link is not followed), in no set
    // order; none when the folder cannot be read.
    QStringList names(const QString &pattern, Listing listing = Listing::NoFolders) const;

private:
    friend class PrivateFolder;
    // The folder the walk opened, held as Folder(path, within) holds the folder it made.
    explicit Folder(std::unique_ptr<FolderWalk> walk);
    void hold();
    // The descriptor of the folder when it is open and `name` is a name in it; -1 with errno
    // set otherwise.
    int folderFor(const QString &name) const;
    // The same, when something has the name that the user may act on here: anything but
    // another user's file in a folder others can write (EPERM).
    int folderForOwn(const QString &name) const;

    std::unique_ptr<FolderWalk> m_walk;
    // The system's reason when the folder could not be opened.
    int m_error = 0;
    // Why a folder made where only the user's own may be was refused.
    Refusal m_refused;
    // Whether the door reaches the folder through it (see Folder(path, within)).
    bool m_held = false;
};

// A folder made new inside the folder at `parent` (opened by the rules above) under a name
// nobody can foresee (`prefix`, a dash and a tag), that only the user can enter: no other user
// can put anything in it or foresee the names of the files in it. It is held while this lives
// (as Folder(path, within) holds a folder): what is done in it reaches it through its
// descriptor, never its path.
// It goes when this ends, if it is empty by then and its name still leads to the folder
// made; one that holds files stays, with them.
class PrivateFolder
{
public:
    PrivateFolder(const QString &parent, const QString &prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    // Whether it was made; errorString() tells why not.
    bool isMade() const { return !m_name.isEmpty(); }
    // Why it was not made (see folderProblem()).
    QString errorString() const { return m_error; }
    // Its path; empty when it was not made.
    QString path() const { return m_path; }

private:
    std::unique_ptr<FolderWalk> m_parent;
    // The folder made, held while this lives.
    std::unique_ptr<Folder> m_folder;
    QByteArray m_name;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QString m_path;
    QString m_error;
};

// A line that names what `refused` names and says why, for `what` ("The log file") at
// `path`.
QString refusalText(const QString &what, const QString &path, const Refusal &refused);

// Why the folder at `folder` could not be made, opened or read, from the system's error
// number of the step that failed: the level of its path at fault, named with what is wrong
// there (a file where a folder should be, a symbolic link that is not followed, a folder
// missing, one the user may not enter, read or write in, and whose it is when it is not
// the user's), and what to do; any other error as the system's text. The one wording of a
// folder that cannot be had: a backup's destination, a restore's extraction folder, the
// program's own folders.
QString folderProblem(const QString &folder, int error);

// Why the file at `file` could not be opened to be written, from the system's error number:
// for a file of the user's own that he may not write, its permissions; for another user's,
// whose it is and its permissions; for a file missing or another cause, what folderProblem()
// says of its folder. To follow "cannot be written: ".
QString fileProblem(const QString &file, int error);

// The pattern every working name of a file saved under `name` (a file name, without its
// folder) matches, as a run's clean-up looks for them: the name (shortened where the
// longest name a folder takes leaves no room for more), a dot and six letters or figures.
QString workingNamePattern(const QString &name);

// A file written in its folder, which is opened once and used by descriptor, without a
// name where the file system can (else under a working name nobody can foresee, created
// new: never through a link, never over a file). When committed it gets such a working
// name (see workingNamePattern(): it fits however long the target's name is) and takes
// its own by a rename in that folder, only while the working name still leads to the
// file written: another user who can write the folder may have put a link or a file of
// his own in its place meanwhile. A link at the target name in a folder others can write
// is replaced, never followed; elsewhere it is the user's own, and the file it leads to
// is saved.
class SaveFile
{
public:
    // A file made new is written by the user alone whatever the umask (read by whom the
    // umask lets read it), as every file the door makes: the program trusts what it saved,
    // and nobody else changes an archive, log or configuration of the user's.
    explicit SaveFile(const QString &target);
    ~SaveFile();
    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Creates the working file; false when it cannot be made (`refused` tells why when a
    // link is on the way). An existing target's permissions are kept.
    bool open(Refusal &refused);
    bool open();
    // The opened working file.
    QFile &file() { return m_file; }
    // Writes what is buffered out and puts the file in place of the target. False when
    // that failed; replaced() then tells whether the working name had been taken.
    bool commit();
    // Writes what is buffered out, gives the file its working name and closes it: one of
    // many files written at once holds no descriptor while it waits for its commit. False
    // when that failed (the file is gone then).
    bool close();
    // Puts the file, when committed, under `fileName` in the target's folder instead.
    void setTarget(const QString &fileName);
    // With OnlyIfFree, the commit puts the file in place only while no file has the
    // target's name: whatever has it is left as it is, and the commit fails (EEXIST).
    void setReplacing(Replacing replacing) { m_replacing = replacing; }
    // Removes the working file, when its name still leads to it.
    void cancel();
    // The working file's path; empty while it has no name.
    QString workingPath() const { return m_working; }
    // Whether the working name no longer led to the file written when it was to be put
    // in place: the target was left as it was.
    bool replaced() const { return m_replaced; }
    // A link or another user's file that has the target's name in a folder others can
    // write, which the commit neither followed nor replaced; empty when none was.
    QString inTheWay() const { return m_inTheWay; }
    // The system's reason when the working file could not be made, written or put in
    // place; empty when the program refused it or nothing failed.
    QString errorString() const { return m_error; }
    // The system's error number for that reason (ENOSPC, EIO, …); 0 when none is known.
    int errorNumber() const { return m_errorNumber; }

private:
    // Makes a file (by `make`, which gives a descriptor or -1 with errno set) under a new
    // working name, taken as the file's: the descriptor, or -1.
    int createWorkingName(const std::function<int(const QByteArray &)> &make);
    // Writes what is buffered out to the disk and gives the file its working name; on a
    // failure the file goes.
    bool finishWriting();
    // Gives the file written without a name its working name.
    bool nameWritten();
    // The target's folder, opened again when the file was closed.
    bool folderOpen();
    bool stillAtName() const;
    // Keeps the system's reason for `error` (none for 0); false.
    bool failed(int error);

    QString m_target;
    QString m_working;
    int m_errorNumber = 0;
    QByteArray m_name;
    QByteArray m_workingName;
    std::unique_ptr<FolderWalk> m_folder;
    QFile m_file;
    // The file closed before its commit, known by its device, number and last change.
    struct Closed
    {
        quint64 device = 0;
        quint64 inode = 0;
        struct timespec changed = {};
    };
    Closed m_closed;
    bool m_replaced = false;
    Replacing m_replacing = Replacing::Replace;
    QString m_inTheWay;
    QString m_error;
};

// Copies the regular file at `source` (opened as openForReading() does) to `target`, a
// file of the program's own (a configuration, a template), through a SaveFile that the
// user alone may write. Empty when done, else why not.
QString copyFile(const QString &source, const QString &target);

} // namespace SharedFolderFile
