#pragma once

#include "platform/disc/discisowriter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

struct Iso_Image;
struct Iso_Dir;
struct Iso_Node;

// The disc-writing engine. This part holds the disc image: folders and files taken from
// the local file system under image paths ("/" the root, "/Data/Notes.txt" a file; "\"
// separators are read as "/"), name settings, and saving the image as an ISO file.
//
// Image events are raised on the calling thread inside the call that causes them. A
// handler may let window messages run and so call the engine again: a call that would
// change the image while another image call is under way is refused (false, nothing
// changed). Sizes and counts are 64-bit.
class DiscEngine : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString VolumeLabel READ VolumeLabel WRITE setVolumeLabel)
    Q_PROPERTY(bool JolietNames READ JolietNames WRITE setJolietNames)
    Q_PROPERTY(bool IsoLevel1Names READ IsoLevel1Names WRITE setIsoLevel1Names)
    Q_PROPERTY(QString DeviceErrorData READ DeviceErrorData)

public:
    static constexpr int VolumeLabelMax = 32;

    explicit DiscEngine(QObject *parent = nullptr);
    ~DiscEngine() override;

    QString VolumeLabel() const { return m_settings.volumeLabel; }
    void setVolumeLabel(const QString &label); // cut to 32 characters
    bool JolietNames() const { return m_settings.joliet; }
    void setJolietNames(bool on) { m_settings.joliet = on; }
    bool IsoLevel1Names() const { return m_settings.level1Names; }
    void setIsoLevel1Names(bool on) { m_settings.level1Names = on; }
    // The last device error's details; filled by the device operations.
    QString DeviceErrorData() const { return m_deviceErrorData; }

    void ClearImage();
    bool AddFile(const QString &imagePath, const QString &sourceFile);
    // Adds everything in a source folder ("FOLDER/*" or "FOLDER/*.*") below imageFolder.
    bool AddDirectory(const QString &imageFolder, const QString &sourcePattern);
    bool RemoveItem(const QString &imagePath);
    bool RenameFile(const QString &imagePath, const QString &newName);
    bool RenameDirectory(const QString &imagePath, const QString &newName);
    bool EnumItems(const QString &imageFolder);
    qint64 ImageSizeBlocks();
    qint64 ImageFileCount() const;
    qint64 ImageDirectoryCount() const;
    static qint64 BlocksToBytes(qint64 blocks, int mode = 1);
    bool SaveImageAsISO(const QString &fileName);

    // Items passed over by the last AddFile or AddDirectory: links that are not to a
    // file, special files, kernel folders, names already in the image.
    int SkippedItemCount() const { return m_skipped; }
    // Library messages of the last save, one a line.
    QStringList LastMessages() const { return m_messages; }

protected:
    void setDeviceErrorData(const QString &data) { m_deviceErrorData = data; }

signals:
    void ISOItemAdded(const QString &ParentDestPath, const QString &ItemDestPath,
                      const QString &ItemName, const QString &SourceFilePath, bool IsDirectory,
                      const QDateTime &FileDate, qint64 FileSize);
    void ISOItemRemoved(const QString &DestinationPath, const QString &ItemName, bool IsDirectory);
    void ISOItemRenamed(const QString &OldDestPath, const QString &NewDestPath,
                        const QString &NewItemName, bool IsDirectory);
    void ISODestPathChanged(const QString &OldDestPath, const QString &NewDestPath,
                            bool IsDirectory);
    void EnumISOItems(const QString &ParentDestPath, const QString &ItemDestPath,
                      const QString &ItemName, const QString &SourceFilePath, bool IsDirectory,
                      const QDateTime &FileDate, qint64 FileSize);
    void ISOImageReset();

private:
    class Busy;
    struct Item;

    bool refused() const { return m_busy || !m_image; }
    void newImage();
    Iso_Node *find(const QStringList &parts) const;
    // Whether a folder path can be made: every part that exists already is a folder.
    bool canHoldFolders(const QStringList &parts) const;
    // The folder of the path, made with its missing parents (each raising ISOItemAdded);
    // the last one takes its attributes from sourceFolder when that is given.
    Iso_Dir *makeFolder(const QStringList &parts, const QString &sourceFolder = QString());
    Iso_Node *addNode(Iso_Dir *parent, const QString &parentPath, const QString &name,
                      const QString &source, bool directory, const QDateTime &date, qint64 size);
    bool rename(const QString &imagePath, const QString &newName, bool directory);
    void announceMoves(Iso_Dir *folder, const QString &oldPath, const QString &newPath);
    void count(Iso_Dir *folder, qint64 *files, qint64 *folders) const;

    Iso_Image *m_image = nullptr;
    DiscIsoSettings m_settings;
    QString m_deviceErrorData;
    QStringList m_messages;
    qint64 m_lastSizeBlocks = 0;
    int m_skipped = 0;
    bool m_busy = false;
};
