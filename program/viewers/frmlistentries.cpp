/*
 * Turns rows of the list into real files that the desktop can open or another program can take.
 * Both ways in, the double click and the drag, go through ExtractCopies, which runs a restore
 * under borrowed engine settings and then puts the viewer's own back. While it runs, m_copyPaths
 * and m_copySkipReason are filled by the engine's event handlers, which is how the paths and the
 * reason for a failure come back. Nothing starts while the viewer is busy, and a close put off in
 * the meantime is made up for at the end.
 */
#include "program/viewers/frmlist.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/store/systemhelpers.h"
#include "program/viewers/frmresults.h"
#include "program/viewers/listedentriesview.h"
#include "program/viewers/modzipmanager.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QUrl>

// Opening single entries of the archive and dragging them out: each works on copies in
// the viewer's private temporary folder.

namespace {

// Show the window in its current size and place.
constexpr int ShowCommand = 5;

// One bit for anyone is enough to count as a program.
constexpr QFile::Permissions AnyExecute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;

// A type the desktop may run rather than show.
bool runnableType(const QString &path)
{
    static const char *const runnable[] = {"application/x-executable", "application/x-sharedlib",
                                           "application/x-desktop",    "application/x-ms-dos-executable",
                                           "application/x-msi",        "application/x-java-archive"};
    // Judged by name and content together. The test with inherits also catches derived types, such
    // as a shell script, which the usual MIME database places under executables.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    for (const char *name : runnable)
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    return false;
}

} // namespace

// Empty until the first copy is made.
QString frmList::CopiesFolder() const
{
    return m_copies ? m_copies->path() : QString();
}

// Returns the copies that really exist, in the order they were written. The list behind
// executable, if given, runs parallel to it: item 0 belongs to copy 0. It is filled only if the
// engine ran.
QStringList frmList::ExtractCopies(const QList<quint64> &entries, QList<bool> *executable)
{
    if (entries.isEmpty() || Busy())
        return {};
    if (!m_copies) {
        m_copies = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pendrel-viewer-XXXXXX"));
        if (!m_copies->isValid()) {
            Ask(QStringLiteral("No temporary folder could be made for the copies: ") + m_copies->errorString(),
                MsgBoxStyle::Exclamation);
            // Dropped so that the next attempt tries to make a folder again instead of finding
            // this failed one.
            m_copies.reset();
            return {};
        }
    }
    // Made by the restore, through the door, which works in it by its descriptor.
    const QString folder = m_copies->filePath(QString::number(++m_extractions));

    // Only these entries, whatever a restore left in the engine; its password stays.
    const ZipSettings kept = xZip->Settings();
    // Starts from defaults, so filters and masks of an earlier restore cannot leave out an entry
    // asked for here.
    ZipSettings call;
    call.archivePath = kept.archivePath;
    call.password = kept.password;
    call.recurseSubfolders = false;
    call.storePaths = true; // two entries of one name from different folders stay apart
    call.extractFolder = folder;
    call.entryIndexes = entries;
    xZip->setSettings(call);

    QStringList written;
    // A set pointer tells the event handlers to note paths and reasons. It points at a local list,
    // so it must be cleared before this method returns.
    m_copyPaths = &written;
    m_copySkipReason.clear();
    DisableInterface();
    ReleaseResults();
    // Lines of this run are gathered but not shown: ShowResult is not called, and the release
    // after the call discards them.
    Results();
    bDoNotShow = false;
    m_doNotShowSkips = false;
    const int result = xZip->StartUnzip();
    ReleaseResults();
    m_copyPaths = nullptr;
    xZip->setSettings(kept);
    EnableInterface();

    QStringList copies;
    if (executable)
        executable->clear();
    for (const QString &path : std::as_const(written)) {
        const QFileInfo info(path);
        // A path is noted before its file is written, so some may have no file. The link test is
        // separate because exists() follows a link and says no when its target is missing.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!info.isSymLink()) {
            // Read before the next step takes the execute bits away, as the caller still has to
            // know of them. Links are left out, since a change of permissions would reach their
            // target.
            const QFile::Permissions permissions = QFile::permissions(path);
            if (executable)
                executable->append(permissions & AnyExecute);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        } else if (executable) {
            executable->append(false);
        }
        copies << path;
    }
    if (copies.isEmpty())
        Ask(QStringLiteral("No copy of the entry could be made: ")
                + (!m_copySkipReason.isEmpty()        ? m_copySkipReason
                       : !xZip->ResultReason().isEmpty() ? xZip->ResultReason()
                                                         : ZipEngine::CodeText(0, result)),
            MsgBoxStyle::Exclamation);
    return copies;
}

void frmList::lstMain_DblClick()
{
    const int row = lstMain->currentIndex().row();
    // InDblClick is needed besides Busy(): the question below lets events through after the engine
    // has finished.
    if (row < 0 || !lstMain->isRowSelected(row) || Busy() || InDblClick)
        return;
    const QString name = ShownName::escaped(m_entries.name(lstMain->entry(row)));
    InDblClick = true;
    // The copy opened before goes with its subfolder.
    if (const QString previous = ToRemove.value(0); !previous.isEmpty())
        QDir(QFileInfo(previous).path()).removeRecursively();
    // Cleared at once, so that a failed extraction leaves no path to a folder already removed.
    ToRemove[0].clear();
    QList<bool> executable;
    const QStringList copies = ExtractCopies({m_entries.index(lstMain->entry(row))}, &executable);
    if (!copies.isEmpty()) {
        const QString copy = copies.first();
        // Kept even if the copy is then not opened, so the next double click clears it away.
        ToRemove[0] = copy;
        const QFileInfo info(copy);
        if (info.isSymLink()) {
            Ask(name + QStringLiteral(" is a link and is not opened."), MsgBoxStyle::Information);
        } else if ((!executable.value(0) && !runnableType(copy))
                   || Ask(name + QStringLiteral(" is a program or script. Opening it may run it.\n\n"
                                                "Do you want to open it?"),
                          MsgBoxStyle::YesNo | MsgBoxStyle::Exclamation | MsgBoxStyle::DefaultButton2)
                          == MsgBoxStyle::Yes) {
            modShell::OpenFile(copy, nullptr, info.path(), ShowCommand);
        }
    }
    InDblClick = false;
    FinishDeferredClose();
}

// The copies are complete before the drag begins, so a drop finds finished files. A null result
// means no drag.
std::unique_ptr<QMimeData> frmList::lstMain_OLEStartDrag()
{
    if (DragStarted || Busy())
        return nullptr;
    QList<quint64> entries;
    for (const int row : lstMain->selectedRows())
        entries << m_entries.index(lstMain->entry(row));
    const QStringList copies = ExtractCopies(entries);
    if (copies.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    // This form also encodes characters such as # and %, which would otherwise change the meaning
    // of the URL.
    for (const QString &copy : copies)
        urls << QUrl::fromLocalFile(copy);
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

void frmList::StartEntriesDrag()
{
    std::unique_ptr<QMimeData> data = lstMain_OLEStartDrag();
    if (!data)
        return;
    DragStarted = true;
    auto *drag = new QDrag(lstMain);
    // QDrag takes over the data, hence the release.
    drag->setMimeData(data.release());
    // Returns only when the drag has ended. Only copying is offered, so the target is not invited
    // to move the files away.
    drag->exec(Qt::CopyAction);
    DragStarted = false;
    FinishDeferredClose();
}
