#pragma once

#include "platform/disc/discisowriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct Iso_Image;

// A writer or pseudo-drive as the device list knows it. `address` is what the disc
// libraries grab ("/dev/sr0", "stdio:/path/disc.iso"); `identity` is how the program
// names the drive: the device node with links resolved, or the pseudo-drive's file.
struct DiscDevice
{
    QString address;
    QString identity;
    QString vendor;
    QString product;
    bool pseudo = false;
};

// What a grabbed drive reports about its medium.
struct DiscMedium
{
    bool ready = false;
    int status = 3;          // 0 blank, 1 appendable, 2 closed, 3 other
    int type = 255;          // 0 CD-DA/CD-ROM, 16 CD-I, 32 CD-ROM XA, 255 other
    bool rewritable = false;
    // Written anywhere (DVD+RW, DVD-RAM, a pseudo-drive's file): sessions are emulated
    // and an ISO file can go to its start.
    bool overwriteable = false;
    int sessions = 0;
    int lastSessionState = 0; // 0 none, 1 incomplete, 2 other, 3 closed
    qint64 lastSessionStart = -1; // the block of the last session's volume descriptors
    qint64 freeBlocks = 0;
    int maxSpeed = 0;         // the medium's "x" factor; 0 unknown
    bool burnProof = false;
};

// How a write is made.
struct DiscWriteSettings
{
    DiscIsoSettings image;
    bool simulate = false;
    bool closeDisc = false;
    bool burnProof = true;
    int speed = 0;        // the "x" factor; 0 the drive's fastest
    bool cacheImage = false;
};

// Where a running operation is.
enum class DiscDriveState { Idle, Starting, Writing, WritingOther, ClosingTrack, ClosingSession, Erasing };

struct DiscProgress
{
    int track = 1;            // from 1
    qint64 blocks = 0;        // of the track
    qint64 blocksWritten = 0;
    int bufferUsed = 0;       // percent of the drive's buffer
    int fifoUsed = 0;         // percent of the write's fifo, which reads the data ahead
};

// How an operation ended.
struct DiscOutcome
{
    bool ok = false;
    int code = 0;        // the first error's code of the library
    QStringList errors;  // the library's error lines
};

// A drive grabbed for one operation or a few; released (never ejected) when destroyed.
// Operations run in the background; their state is polled.
class DiscDrive
{
public:
    virtual ~DiscDrive() = default;
    DiscDrive(const DiscDrive &) = delete;
    DiscDrive &operator=(const DiscDrive &) = delete;

    // Grabs the device through the backend that lists it. Blocking: call on a worker
    // thread. Null when the drive cannot be grabbed (the reasons in `error`).
    static std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *error);

    const DiscDevice &device() const { return m_device; }
    virtual DiscMedium medium() const = 0;
    virtual QString vendor() const = 0;
    virtual QString product() const = 0;
    // Whether the drive writes re-writable discs.
    virtual bool writesRewritable() const = 0;
    // Opens the tray; the drive is then released.
    virtual void eject() = 0;
    // Starts closing the incomplete last session, or the whole disc; false when there
    // is none to close. The state is ClosingSession until it is over.
    virtual bool startClose(bool wholeDisc) = 0;
    // The last session's tree with its data on the medium, a reference of the caller's;
    // null when there is none. The next image write grows that session. Blocking.
    virtual Iso_Image *importSession() = 0;

    // Starts writing `image` as a session after those on the medium; false with the
    // reasons when it cannot.
    virtual bool startImageWrite(Iso_Image *image, const DiscWriteSettings &settings,
                                 QString *refusal) = 0;
    // Starts writing the ISO file open at `image` (its `size` bytes from its start) from
    // the medium's start (a blank or overwriteable one). The write reads through a
    // descriptor of its own: the caller may close `image` once this returns.
    virtual bool startFileWrite(int image, qint64 size, const DiscWriteSettings &settings,
                                QString *refusal) = 0;
    virtual void startErase(bool quick) = 0;
    virtual DiscDriveState state(DiscProgress *progress) = 0;
    virtual void cancel() = 0;
    // Ends the operation once the state is idle. A written image becomes the medium's
    // last session only when `activate` is true.
    virtual DiscOutcome finish(bool activate) = 0;

protected:
    explicit DiscDrive(const DiscDevice &device) : m_device(device) {}

private:
    DiscDevice m_device;
};

// Where drives come from: libburn's writers and pseudo-drives, or a stand-in that
// scripts what no pseudo-drive does.
class DiscBackend
{
public:
    virtual ~DiscBackend() = default;
    // The drives this backend's scan found; scans on first use (on a worker thread, the
    // caller waiting).
    const QList<DiscDevice> &devices();
    // Blocking: called on a worker thread.
    virtual QList<DiscDevice> scan() = 0;
    virtual std::unique_ptr<DiscDrive> grab(const DiscDevice &device, QString *error) = 0;
    // Whether a drive the scan found is still there (not unplugged or switched off since).
    virtual bool connected(const DiscDevice &device) const
    {
        Q_UNUSED(device);
        return true;
    }

protected:
    // The next devices() scans again: the drives offered have changed.
    void forgetScan() { m_scanned = false; }

private:
    QList<DiscDevice> m_devices;
    bool m_scanned = false;
};

// One scan of the writers, shared by every engine in the process: a drive can be
// grabbed only once per process, so nothing stays grabbed after the scan.
namespace DiscDevices {

// Files to offer as pseudo-drives besides the real writers (the next scan takes them).
// Only files listed here are ever written as drives.
void setPseudoDrives(const QStringList &files);
// Where the drives come from: the disc libraries (discbackendinuse.cpp, which stands
// alone: a test binary links a backend of its own in its place).
DiscBackend &backend();
// The writers; scans on first use (on a worker thread, the caller waiting).
const QList<DiscDevice> &list();
// An operation that writes or erases holds its drive's identity; a second holder is
// refused.
bool claim(const QString &identity);
void unclaim(const QString &identity);
// Whether the drive the scan found is still there.
bool connected(const DiscDevice &device);

} // namespace DiscDevices
