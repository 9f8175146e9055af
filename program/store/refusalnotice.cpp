#include "program/store/refusalnotice.h"

#include "platform/dialogs/msgboxstyle.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/system/apppath.h"
#include "platform/system/shownname.h"
#include "program/store/mainwindowlink.h"
#include "program/store/programwindows.h"
#include "program/store/runlog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace RefusalNotice {

namespace {

struct Said
{
    bool attended = false;
    // Every line said, once each.
    QSet<QString> lines;
    // How many things were left out, and whether the application log took every line.
    int leftOut = 0;
    bool allLogged = true;
    // Folders whose refusal covers all they hold.
    QStringList wholeFolders;
    // What the next box says: the lines, and what to do.
    QStringList boxLines;
    QStringList boxRemedies;
};

Said &said()
{
    static Said state;
    return state;
}

bool inWholeFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    for (const QString &folder : std::as_const(said().wholeFolders)) {
        if (clean.startsWith(folder + u'/'))
            return true;
    }
    return false;
}

// The box for every line said since the last one, shown once the program comes back to its
// event loop.
void showBox()
{
    Said &state = said();
    if (state.boxLines.isEmpty())
        return;
    QString text = QStringLiteral("Pendrel left out what it may not use:\n\n") + state.boxLines.join(QStringLiteral("\n\n"));
    if (!state.boxRemedies.isEmpty())
        text += QStringLiteral("\n\nWhat to do:\n") + state.boxRemedies.join(u'\n');
    state.boxLines.clear();
    state.boxRemedies.clear();
    // Over the window the user works in, which has the keyboard again when it closes.
    QWidget *owner = QApplication::activeModalWidget();
    if (QWidget *main = ProgramWindows::mainWindow(); !owner && main && main->isVisible())
        owner = main;
    SystemMessageBox::show(owner, ShownName::escapedLines(text.replace(u'\n', QStringLiteral("\r\n"))),
                           MsgBoxStyle::OKOnly | MsgBoxStyle::Exclamation);
}

void queueBox(const QString &line, const QString &remedy)
{
    Said &state = said();
    const bool queued = !state.boxLines.isEmpty();
    state.boxLines << line;
    if (!remedy.isEmpty() && !state.boxRemedies.contains(remedy))
        state.boxRemedies << remedy;
    if (!queued && QApplication::instance())
        QTimer::singleShot(0, QApplication::instance(), &showBox);
}

QString statusText()
{
    const Said &state = said();
    const QString what = state.leftOut == 1 ? QStringLiteral("One file or folder")
                                            : QStringLiteral("%1 files or folders").arg(state.leftOut);
    const QString where = state.allLogged ? QStringLiteral("the application log")
                          : state.attended ? QStringLiteral("the message")
                                           : QStringLiteral("the standard error");
    return what + QStringLiteral(" left out: see ") + where + u'.';
}

} // namespace

void setAttended(bool attended)
{
    said().attended = attended;
}

void say(const QString &line, const QString &remedy, const QString &refused, Box box)
{
    Said &state = said();
    if (state.lines.contains(line))
        return;
    // Marked first: the application log's own folder, refused, is said through here too.
    state.lines.insert(line);
    ++state.leftOut;
    const bool logged = RunLog::appendToApplicationLog({line});
    state.allLogged = state.allLogged && logged;
    if (!state.attended || !logged) {
        std::fputs(qPrintable(line + u'\n'), stderr);
        std::fflush(stderr);
    }
    if (box == Box::Shown && state.attended && !inWholeFolder(refused))
        queueBox(line, remedy);
    if (MainWindowLink *link = MainWindowLink::find())
        link->setStatusText(statusText());
}

QString remedy(const SharedFolderFile::Refusal &refused)
{
    using Refusal = SharedFolderFile::Refusal;
    const QString path = refused.path;
    switch (refused.kind) {
    case Refusal::None:
        return {};
    case Refusal::Link:
        return QStringLiteral("Remove the link ") + path + QStringLiteral(", which another user put in a folder others can write.");
    case Refusal::NotRegular:
        return QStringLiteral("Remove ") + path + QStringLiteral(", which is no plain file, from the folder others can write.");
    case Refusal::OtherOwner:
        return QStringLiteral("Ask the other user to remove his file ") + path + QStringLiteral(".");
    case Refusal::OpenFolder: {
        const QString folder = QFileInfo(path).path();
        return QStringLiteral("Make the folder ") + folder +
               QStringLiteral(" yours alone (chmod go-w), or give it the sticky bit (chmod +t).");
    }
    case Refusal::WritableByOthers:
        return QStringLiteral("Make ") + path + QStringLiteral(" yours alone (chmod go-w).");
    case Refusal::OthersFolder:
    case Refusal::OthersFolderInShared:
        return QStringLiteral("The folder ") + path +
               QStringLiteral(" is another user's: ask him to remove it, or keep Pendrel's folder in a folder of your "
                              "own (set PENDREL_HOME to it).");
    }
    return {};
}

void checkProgramFolder()
{
    const QString data = AppPath::usersDataFolder();
    if (const SharedFolderFile::Refusal beside = AppPath::besideProgramRefusal(); beside.refused()) {
        const QString folder = AppPath::resourceFolder();
        // Configurations kept there are left out; else nothing the user would miss is.
        const bool leftOut = QFileInfo(folder + QStringLiteral("/Configurations")).isDir();
        say(SharedFolderFile::refusalText(QStringLiteral("The folder beside the program"), folder, beside) +
                QStringLiteral(" Pendrel keeps its configurations, templates and logs in your own data folder ") + data +
                QStringLiteral(" instead."),
            QStringLiteral("Copy the configurations that are yours from ") + folder +
                QStringLiteral("/Configurations into ") + data +
                QStringLiteral("/Configurations, or set PENDREL_HOME to a folder of your own."),
            folder, leftOut ? Box::Shown : Box::NotShown);
        return;
    }
    if (qEnvironmentVariable("PENDREL_HOME").isEmpty())
        return;
    const QString home = AppPath::programFolder();
    const SharedFolderFile::Refusal refused = SharedFolderFile::ownFolderRefusal(home);
    if (!refused.refused())
        return;
    // Covered before it is said: saying it reaches for the log folder in it.
    said().wholeFolders << QDir::cleanPath(home);
    say(SharedFolderFile::refusalText(QStringLiteral("Pendrel's folder"), home, refused) +
            QStringLiteral(" Its configurations, templates and logs are left out: no configuration in it is listed or "
                           "run, no template offered and no log written."),
        QStringLiteral("Set PENDREL_HOME to a folder of your own (it names ") + home +
            QStringLiteral("), or leave it unset for Pendrel to use your own data folder ") + data + u'.',
        home);
}

QString statusAfterLoading()
{
    return said().leftOut == 0 ? QStringLiteral("Ready...") : statusText();
}

} // namespace RefusalNotice
