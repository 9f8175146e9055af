#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "platform/profile/sharedfolderfile.h"
#include "program/disc/discstep.h"

class CDRWOptions;
class IniFile;
class DiscEngine;
class QEventLoop;
class QWidget;
class frmMain;

// The disc step of a run that writes natively: the main window's share of putting the
// archive (or one part of a spanned archive) on the disc in the CD page's writer. It
// erases a disc that holds data, builds the image with the archive in its destination
// folder (and an autorun file on the first disc), writes it, verifies the copy on the
// disc against the local file, deletes the local file, ejects and ends the run.
//
// The writer's completions reach it through the handlers below; every wait keeps window
// messages flowing, so the Stop button and the engine's events work meanwhile, and ends
// as soon as the completion has come.
class RunDiscStep : public DiscStep
{
public:
    // How long the waits last. A round only paces the checks: a wait ends as soon as
    // its completion comes.
    struct Times
    {
        int writeRoundMilliseconds = 5000;
        int eraseRoundMilliseconds = 1000;
        // Longest time without any report from the writer (progress, a stage, the end)
        // before the operation counts as failed: closing a whole disc can keep a writer
        // silent for minutes.
        int silenceMilliseconds = 10 * 60 * 1000;
    };

    // The step is installed for the CD page while it lives.
    explicit RunDiscStep(frmMain &main);
    ~RunDiscStep() override;
    RunDiscStep(const RunDiscStep &) = delete;
    RunDiscStep &operator=(const RunDiscStep &) = delete;

    // The CD page of the main window and its engine; null when there is none. The engine
    // comes with the writer a destination names selected (empty: the main window's
    // destination; else the page's Drive list's), for a run and for the CD menu alike.
    static CDRWOptions *Page();
    static DiscEngine *Writer(const QString &destination = {});
    // Shows the erase dialog on the writer, modally, and unloads it; false when it closed
    // without a completed erase or cannot be shown.
    static bool EraseWithDialog(DiscEngine &writer);

    // Erases the disc in the writer unless it is empty or a session is to be appended:
    // once the person there agreed (in a run by hand, or in a scheduled one when someone
    // has just answered the program); in a scheduled run with nobody to ask, only a disc
    // that holds nothing but this configuration's previous set (else the run fails, saying
    // what the disc holds). False when it has ended the run as failed (the erase refused,
    // cancelled or failed).
    bool DoEraseCD(CDRWNativeWrite::Presence presence) override;
    // Writes part CurDisk of the archive and verifies it. True when the write failed or
    // its verification failed and was not retried (the run goes on: the caller offers a
    // retry); false when it succeeded, and when the step has ended the run itself.
    bool DoWriteCD() override;
    // The disc in the writer at the request for the next disc of a spanned archive,
    // checked as someone is there to answer (a writer without a disc asks for one): a
    // disc that holds a part of this set is refused; one that holds anything else is
    // erased only after the question, which says what it holds.
    CDRWNativeWrite::NextDisc TakeNextDisc() override;
    // The largest part of a spanned archive the disc in the writer takes, in bytes: its
    // free space less what the disc's image needs around the part (file system, the
    // destination's folders, the autorun file; the part itself rounds up to whole blocks)
    // and, on a disc written in sequence and left open for more sessions, the session's
    // lead-out and the next one's lead-in. -1 without a writer.
    qint64 PartRoomBytes();
    // The writer and the disc before a disc is written (modFunctions::CheckCDRW).
    bool CheckCDRW() override;
    // Part `number` (from 1) of a spanned archive is complete in its local file: its size
    // and SHA-256 digest, by which a disc that holds it is known. Part 1 begins a new set.
    void PartWritten(int number, qint64 size, const QByteArray &digest);
    // A file of the archive took its name as the zip ended (an archive of one file among
    // them): its size and SHA-256 digest as the zip wrote it, by which the record knows the
    // disc's copy of it.
    void FileWritten(const QString &path, qint64 size, const QByteArray &digest);
    // The number of the part of the run's set, written to disc so far, that the disc in
    // the writer holds (the disc was not exchanged): told by the part's size and bytes on
    // the disc, never by its label or name, which every disc of a set shares. 0 when none.
    int DiscPartHeld();
    // Whether the run, with nobody there to ask, replaces the file the disc's last session
    // holds at `imagePath`: it does when the file is the configuration's own by its record
    // (the autorun file when it names such a file), as the step found before the import.
    bool OwnsImported(const QString &imagePath) const override;
    // The page's completion events: a write, an erase has ended.
    void CDRWOptions_WritingComplete(bool &Error);
    void CDRWOptions_ErasingComplete(bool &Error);
    // The run has ended: the parts it wrote and the files it gave the writer are no
    // longer the disc's to hold (an erase under way goes on being waited for).
    void Forget();
    // Puts the parts the run wrote to discs (each verified there) into the record in the
    // configuration's document, in the save that records the run's end, whether the run
    // succeeded or not: the discs hold them; and forgets those of the discs it erased.
    // False when the document does not take it.
    bool RecordWritten(IniFile &configuration) const;

    void setTimes(const Times &times) { m_Times = times; }

    // Element 0 the local file to write, element 1 (on an autorun disc) the autorun file.
    QStringList Files;
    // The write started by the step has ended; with an error, cancelled, or not verified.
    bool WriteCDComplete = false;
    bool CDWritingError = false;
    // An erase has ended; with an error.
    bool EraseCDComplete = false;
    bool EraseError = false;

private:
    // The page's completion events reach the handlers above; every report of its
    // writer shows the writer is alive.
    void listen(CDRWOptions &page, DiscEngine &writer);
    // Waits in rounds until done is set; false when the writer stayed silent too long.
    bool waitFor(const bool &done, int roundMilliseconds);
    // An erase started without waiting has ended; false (the run ended) when it failed
    // or the writer fell silent.
    bool eraseSettled(DiscEngine &writer);
    // The files (image paths) on the disc in the writer that are not this configuration's
    // own, told by their size and bytes against its record of the parts its runs wrote to
    // discs; the autorun file that names one of its parts is its own too. None when the
    // disc's contents cannot be read.
    std::optional<QStringList> FilesNotOwned(DiscEngine &writer) const;
    // Whether the disc's file at `imagePath` is one the configuration's runs wrote there and
    // still own, told by its size and bytes.
    static bool OwnedOnDisc(DiscEngine &writer, const QString &imagePath);
    // Whether the disc's autorun file is the program's, naming a file the configuration
    // owns on the disc.
    static bool OwnAutorunOnDisc(DiscEngine &writer);
    // The parts the configuration's record holds for this archive's discs that the disc in the
    // writer holds, by identity (told by their size and bytes).
    QStringList OwnPartsOnDisc(DiscEngine &writer) const;
    // Asks whether the disc may be erased, saying what it holds; whether the answer was Yes.
    bool AgreedToErase(const CDRWOptions &page, DiscEngine &writer);
    // Erases the disc: in a run by hand through the erase dialog, in a scheduled one at
    // once (waiting for its end before a part of a spanned archive). False when it has
    // ended the run.
    bool Erase(DiscEngine &writer);
    // Ends the run as failed after an error line.
    bool failRun(const QString &line);
    // The path on the disc of part `part` of the archive: the destination's folders below
    // the root, then the part's name.
    QString ImagePath(int part) const;
    bool Verified(DiscEngine &writer, const CDRWOptions &page, const QString &imagePath);
    // The end of a written part: its line, the local file removed (not after a test
    // write), the disc ejected, the run ended after its last part.
    void Finish(DiscEngine &writer, const CDRWOptions &page, bool testWrite);

    frmMain &m_Main;
    Times m_Times;
    QPointer<CDRWOptions> m_Listened;
    QEventLoop *m_Wait = nullptr;
    QElapsedTimer m_LastReport;
    // An unattended erase was started and its end has not come yet.
    bool m_Erasing = false;
    // The parts of the spanned archive, by number: size and digest.
    struct Part
    {
        qint64 size = 0;
        QByteArray digest;
    };
    QMap<int, Part> m_Parts;
    // The files the zip put in place, by path: size and digest.
    QMap<QString, Part> m_Written;
    // The identity of the local file given to the writer for the disc in it, from its bytes
    // as the zip wrote them (the part of its number, or the archive of one file); empty
    // when the zip told none.
    QString WrittenIdentity() const;
    // The parts this run wrote to discs and verified there, by number: their identities.
    QMap<int, QString> m_OnDisc;
    // The configuration's parts the discs this run erased held, by identity: its record
    // forgets them (a run's that did not finish first).
    QStringList m_Erased;
    // The image paths of the write under way whose file on the disc (its last session) is
    // the configuration's own: the files a run with nobody there to ask may replace.
    QSet<QString> m_OwnImports;
};

namespace modFunctions {

// Checks the chosen writer and the disc in it before a disc is written: re-writable
// discs supported, a writable disc present, the required volume label. Each failure is
// an error line (and a message in a manual run); it never ends the run.
bool CheckCDRW();
// The same where `attended` tells whether someone is there to answer (at the request for
// the next disc someone is, whether the run is scheduled or not).
bool CheckCDRW(bool attended);

// What "Autorun.inf" holds: "[autorun]" and an OPEN= line naming FileName (a path below
// the disc's root, "\" separated) in double quotes.
QByteArray AutorunText(const QString &FileName);
// Writes "Autorun.inf" in the program's folder afresh with that text; which file was
// written (exists is false when none was).
SharedFolderFile::Identity CreateAutorunFile(const QString &FileName);

} // namespace modFunctions
