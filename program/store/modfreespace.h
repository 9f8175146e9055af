#pragma once

#include <QString>

class QWidget;

// What the drive description asks of the CD options page ("CDRWOptions") of the main
// window: whether a drive belongs to one of its disc writers. A drive is named by its
// device node (e.g. "/dev/sr0"), which stands for the classic drive letter.
class CDRWDriveLetters
{
public:
    virtual ~CDRWDriveLetters() = default;
    virtual bool IsCDRWDriveLetter(const QString &sDriveLetter) const = 0;
};

// What the destination panel and the run use of the CD options page: the native writing
// switch (0 off, 1 on), which the destination panel sets when the destination lies on a
// disc writer or moves off one, the disc settings and the page's disc writer.
class CDRWNativeWrite
{
public:
    virtual ~CDRWNativeWrite() = default;
    virtual int NativeWrite() const = 0;
    virtual void setNativeWrite(int value) = 0;

    // 0 or 1: an autorun file on the first disc, Joliet directories, a session appended.
    virtual int Autorun() const = 0;
    virtual int UseJoliet() const = 0;
    virtual int MultiSession() const = 0;
    // The free space of the disc in the writer, in bytes; 0 when it cannot be read.
    virtual double DiscFreeBytes() const = 0;
    // The writer offers buffer-underrun protection.
    virtual bool BurnProofSupported() const = 0;
    // Stops the disc write under way; nothing when none runs.
    virtual void CancelWrite() = 0;

    // The disc step of a run. Writes part CurDisk of the archive to the disc and
    // verifies it. True, the run still going, when the write reported an error or the
    // verification failed and was not retried; false otherwise (after a spanned part the
    // run goes on; after the last part, or when no write could start, the run has ended).
    virtual bool DoWriteCD() = 0;
    // Who answers for an erase: whoever the run has (nobody in a scheduled run), or a
    // person who has just answered the program (a retry they asked for).
    enum class Presence { AsTheRun, Someone };
    // Erases the disc in the writer when it holds data. False when it has ended the run
    // as failed (the erase declined, cancelled or failed).
    virtual bool DoEraseCD(Presence presence) = 0;
    // Checks the writer and the disc in it, logging why one fails; never ends the run.
    virtual bool CheckCDRW() = 0;
    // The disc in the writer at the request for the next disc of a spanned archive,
    // checked as the person who pressed OK is there (a writer without a disc asks them
    // for one, run by hand or scheduled): ready (empty, or erased once they agreed); or
    // another disc is to be asked for, the refusal says why; or the run has ended (the
    // check failed, the erase cancelled or failed).
    struct NextDisc
    {
        bool runEnded = false;
        QString refusal;
    };
    virtual NextDisc TakeNextDisc() = 0;
};

// Size, free space and kind of the drive behind a path. A path's drive is the mounted
// file system that holds it.
namespace modFreeSpace {

// The drive's size in bytes; 0 when it cannot be read.
double GetCapacity(const QString &strPath);
// The bytes the user may still fill on the drive (quotas and reserved blocks
// respected); 0 when it cannot be read.
double GetFreeSpace(const QString &strPath);

// A whole number with the user's digit grouping and " Kb" up to 1024 Kb, else " MB".
QString FormatSpace(double dSpace);
QString FormatCapacity(const QString &sdrive);
QString FormatFreeSpace(const QString &sdrive);

// A phrase for the user, e.g. "a fixed disk, Capacity 76,294 MB, Free Space 12,288 MB";
// "" for a path of fewer than two characters or a drive of no known kind.
QString GetDriveDescription(const QString &strPath);

// The CD options page ("CDRWOptions") of the host window (a wizard carries its own), of
// the main window when no host is given; nullptr when there is none.
QWidget *CDRWOptionsPage(const QWidget *host = nullptr);
// The same page as the destination panel and the run use it; nullptr when there is none
// (native writing is then off).
CDRWNativeWrite *CDRWPage(const QWidget *host = nullptr);
// Whether the path names one of the disc writers of the host's CD page (the main window's
// when no host is given; its identity, where a blank disc is reached) or the drive holding
// the path (the device of its mount) belongs to one.
bool IsOnDiscWriter(const QString &strPath, const QWidget *host = nullptr);

// The four bytes of a 32-bit value, lowest first, as an unsigned number.
double CULong(quint8 Byte1, quint8 Byte2, quint8 Byte3, quint8 Byte4);

} // namespace modFreeSpace
