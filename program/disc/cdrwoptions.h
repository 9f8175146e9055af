#pragma once

#include "program/settings/appearancepage.h"
#include "program/store/modfreespace.h"

#include <QPointer>
#include <QVariantMap>

class DiscEngine;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// The option page "CD Writing Options": whether and how a configuration's backup is
// written straight to a recordable disc (native writing), the writer and speed to use
// (chosen afresh on every page, never stored), and the disc settings of section
// "CDRWOptions". The page owns the disc engine that the main window's disc step, CD menu
// and Stop button use.
//
// A box value is 0 (clear), 1 (ticked) or 2 (greyed); writing a different value runs the
// box's own handling.
class CDRWOptions : public AppearancePage, public CDRWDriveLetters, public CDRWNativeWrite
{
    Q_OBJECT
    Q_PROPERTY(int MultiSession READ MultiSession WRITE setMultiSession)
    Q_PROPERTY(qint16 Device READ Device)
    Q_PROPERTY(QString DriveBufferPercent READ DriveBufferPercent WRITE setDriveBufferPercent)
    Q_PROPERTY(int FinalizeDisc READ FinalizeDisc WRITE setFinalizeDisc)
    Q_PROPERTY(int NativeWrite READ NativeWrite WRITE setNativeWrite)
    Q_PROPERTY(QString ReadBufferPercent READ ReadBufferPercent WRITE setReadBufferPercent)
    Q_PROPERTY(QString Speed READ Speed WRITE setSpeed)
    Q_PROPERTY(int TestWrite READ TestWrite WRITE setTestWrite)
    Q_PROPERTY(int Eject READ Eject WRITE setEject)
    Q_PROPERTY(int UseJoliet READ UseJoliet WRITE setUseJoliet)
    Q_PROPERTY(int Autorun READ Autorun WRITE setAutorun)
    Q_PROPERTY(QString VolIdentifier READ VolIdentifier WRITE setVolIdentifier)
    Q_PROPERTY(int OnlyWriteCK READ OnlyWriteCK WRITE setOnlyWriteCK)
    Q_PROPERTY(QString OnlyWriteText READ OnlyWriteText WRITE setOnlyWriteText)
    Q_PROPERTY(qint16 Verify READ Verify WRITE setVerify)

public:
    explicit CDRWOptions(QWidget *parent = nullptr);
    ~CDRWOptions() override;

    // The page's disc engine; the main window clears it when it unloads.
    QPointer<DiscEngine> m_CDWriterXP;

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    // The page gives the zip engine no settings.
    void SetXZip(ZipEngine &engine) override;
    // The page has no rules: false, whatever is asked.
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // The design-time properties a host stores, read in their order (a newly placed page
    // reads none) and written with only the values that differ from their defaults.
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    // The box values.
    int NativeWrite() const override;
    void setNativeWrite(int value) override;
    int Autorun() const override;
    void setAutorun(int value);
    int UseJoliet() const override;
    void setUseJoliet(int value);
    int MultiSession() const override;
    void setMultiSession(int value);
    int FinalizeDisc() const;
    void setFinalizeDisc(int value);
    int TestWrite() const;
    void setTestWrite(int value);
    int Eject() const;
    void setEject(int value);
    int OnlyWriteCK() const;
    void setOnlyWriteCK(int value);

    QString VolIdentifier() const;
    void setVolIdentifier(const QString &value);
    QString OnlyWriteText() const;
    void setOnlyWriteText(const QString &value);
    // The verification: 0 "Complete", 1 "Fast"; -1 none selected.
    qint16 Verify() const;
    void setVerify(qint16 value);
    // The index of the chosen writer in the engine's list; -1 when the engine refused it.
    qint16 Device() const { return mintCurrentDrive; }
    // The selected speed row's text ("48x", "Default"); writing selects the row with it.
    QString Speed() const;
    void setSpeed(const QString &value);
    // The captions of the main window's buffer labels; empty and nothing without one.
    QString DriveBufferPercent() const;
    void setDriveBufferPercent(const QString &value);
    QString ReadBufferPercent() const;
    void setReadBufferPercent(const QString &value);

    // Whether the text names a listed writer: its identity (a device node or a
    // pseudo-drive's file), or a folder on a file system mounted from one. Compared
    // exactly; never a drive letter.
    bool IsCDRWDriveLetter(const QString &sDriveLetter) const override;
    // Chooses the writer a destination names (empty: the host's destination), where it
    // names a listed one: the destination wins over the Drive list, whose choice is never
    // stored. The chosen writer's index afterwards, as Device gives it.
    qint16 SelectDestinationWriter(const QString &destination = {});
    // The chosen writer's row in the Drive list ("/dev/sr1: product vendor"); empty
    // when none is chosen.
    QString WriterName() const;

    // The disc in the writer and the page's writer.
    double DiscFreeBytes() const override;
    bool BurnProofSupported() const override;
    void CancelWrite() override;
    // The disc step of a run, handed to the installed step (DiscStep). Without one the
    // check fails, so a run never goes on as if a disc had been written.
    bool DoWriteCD() override;
    bool DoEraseCD(Presence presence) override;
    bool CheckCDRW() override;
    NextDisc TakeNextDisc() override;

    // Ejects, reloads and waits for the disc in the selected writer before verification;
    // false when it did not become readable.
    bool ReloadCD();

    // Enables or disables the writing controls while a write runs, with the main
    // window's hourglass; pending window messages run once.
    void EnableControl(bool blnEnable);

signals:
    // A write through the page's engine has ended; Error when it failed or was cancelled.
    void WritingComplete(bool &Error);
    // An erase through the page's engine has ended; Error when it failed.
    void ErasingComplete(bool &Error);

private:
    // The engine's events: lines in the run log, the main window's bars and buffer
    // labels, the writing controls, and the page's own events at the end.
    void connectEngine();
    void CDWriterXP1_PreparingToWrite();
    void CDWriterXP1_CreatingDirectories();
    void CDWriterXP1_CachingTrack(int Track, qint64 BlocksToCache);
    void CDWriterXP1_CachingTrackStatus(qint64 BlocksCached);
    void CDWriterXP1_ReadingFile(qint64 FileIndex);
    void CDWriterXP1_ReadBufferStatus(int ReadBufferUsed);
    void CDWriterXP1_TrackWriteStart(int Track, qint64 BlocksToWrite);
    void CDWriterXP1_TrackWriteStatus(int Track, qint64 BlocksWritten, int DeviceBufferUsed);
    void CDWriterXP1_ClosingTrack(int Track);
    void CDWriterXP1_ClosingSession();
    void CDWriterXP1_ClosingDisc();
    void CDWriterXP1_WritingComplete();
    void CDWriterXP1_WritingCancelled();
    void CDWriterXP1_WriteError(int WriteError, int DeviceError);
    void CDWriterXP1_TrackFileError(int FileError, const QString &FileName);
    void CDWriterXP1_ReplaceImportedISOFile(const QString &DestPath, const QString &NewSourcePath,
                                            const QString &FileName, bool &ReplaceFile);
    void CDWriterXP1_ErasingDisc();
    void CDWriterXP1_EraseComplete();
    // Raises the page's event that ends the operation under way: an erase's when the
    // engine announced one, else a write's.
    void endOperation(bool failed);

    void LoadDriveCombo();
    void LoadReplaceCombo();
    void LoadWriteSpeedCombo();
    void cboDevices_Click();
    void chkNative_Click();
    void chkAutoRun_Click();
    void chkMultiSession_Click();
    void chkOnlyWrite_Click();
    // Every control but the native box.
    void EnableInterface(bool bEnabled);

    // The row of the writer the text names (see IsCDRWDriveLetter); -1 for none.
    int writerRow(const QString &text) const;
    // The host's destination text; empty when the host has none.
    QString destination() const;
    QWidget *mainWindowLabel(const char *name) const;

    QCheckBox *chkNative;
    QLabel *lblRecorder;
    QComboBox *cboDevices;
    QLabel *lblWriteSpeed;
    QComboBox *cboWriteSpeed;
    QGroupBox *fraDiscProperties;
    QLabel *lblVolIdentifier;
    QLineEdit *txtVolIdentifier;
    QCheckBox *chkAutoRun;
    QCheckBox *chkUseJoliet;
    QCheckBox *chkMultiSession;
    QComboBox *cboReplace;
    QCheckBox *chkFinalizeDisc;
    QCheckBox *chkTestWrite;
    QGroupBox *fraOnlyWrite;
    QCheckBox *chkOnlyWrite;
    QLineEdit *txtOnlyWrite;
    QLabel *Label1;
    QComboBox *cboVerify;
    QCheckBox *chkEject;
    DiscEngine *CDWriterXP1;

    qint16 mintCurrentDrive = 0;
    // The operation under way, from the engine's first event: an erase or a write.
    bool m_erasing = false;
    // The track being cached and its size, the size of the track being written and the
    // number of tracks, from the events of one write.
    qint16 mintCurrentTrackCaching = 0;
    qint64 mlngCurrentTrackBlocksToCache = 0;
    qint64 mlngTrackBlocksToWrite = 0;
    qint16 mintTracksToWrite = 0;
};
