/*
 * Turns an unexpected error into text and delivers it to stderr, the log file and a message box.
 * Reports arrive by two paths: libraries go through the error object, whose handler the
 * GuardedApplication constructor sets, and exceptions that leave an event handler are caught in
 * notify, which fills an ErrorReport and calls report itself.
 */
#include "platform/errors/errorreporter.h"

#include "platform/clock/clock.h"
#include "platform/dialogs/systemmessagebox.h"
#include "platform/dialogs/msgboxstyle.h"
#include "platform/ole/componenterror.h"
#include "platform/profile/sharedfolderfile.h"
#include "platform/system/apppath.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace ErrorReporter {

QString format(const ErrorReport &report)
{
    QString text;
    QTextStream out(&text);
    out << "Time: " << Clock::now().toString(Qt::ISODate) << '\n'
        << "Number: " << report.number << '\n'
        << "Project: " << report.project << '\n'
        << "Module: " << report.module << '\n'
        << "Procedure: " << report.procedure << '\n'
        << "Description: " << report.description << '\n'
        << "Line: " << report.line << '\n'
        << "Version: " << report.version << '\n'
        << "Context:\n" << report.context << '\n';
    return text;
}

void report(const ErrorReport &report)
{
    // Needed here as well as in the error object, because notify calls this function directly.
    if (report.number == ComponentError::AlreadyReported)
        return;
    const QString text = format(report);
    // Written first, so the text is on stderr even when the log cannot be opened.
    std::fputs(text.toLocal8Bit().constData(), stderr);
    const QString folder = AppPath::inProgramFolder(QStringLiteral("Log"));
    // Held while the log is opened in it: reached through its descriptor, not its path again.
    const SharedFolderFile::Folder logFolder(folder, SharedFolderFile::Within::UsersOwn);
    SharedFolderFile::Refusal refused = logFolder.refused();
    QFile log;
    // The same refused object takes the folder's refusal and then the file's, so the branch below
    // can explain either one.
    if (logFolder.isOpen() && !refused.refused()
        && SharedFolderFile::openForWriting(log, folder + QStringLiteral("/Errors.log"), true, refused))
        log.write((text + u'\n').toUtf8());
    else if (refused.refused())
        std::fputs(qPrintable(SharedFolderFile::refusalText(QStringLiteral("The error log"), folder + QStringLiteral("/Errors.log"), refused) + u'\n'), stderr);
    SystemMessageBox::show(nullptr,
                           QStringLiteral("An unexpected error occurred in %1.%2:\n\n%3 (%4)")
                               .arg(report.module, report.procedure, report.description)
                               .arg(report.number),
                           MsgBoxStyle::Critical, report.project);
}

} // namespace ErrorReporter

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    ErrorObject::setHandler(&ErrorReporter::report);
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    ErrorReport error;
    try {
        return QApplication::notify(receiver, event);
    } catch (const ComponentError &e) {
        // ComponentError derives from std::runtime_error, so it must be caught before
        // std::exception or its number and source would be lost.
        error.number = e.number();
        error.description = e.description();
        error.procedure = e.source();
    } catch (const std::exception &e) {
        error.number = 51; // internal error
        error.description = QString::fromLocal8Bit(e.what());
    }
    error.project = applicationName();
    error.version = applicationVersion();
    if (receiver) {
        error.module = QString::fromLatin1(receiver->metaObject()->className());
        // Without a source in the exception, the receiver's object name stands in for the
        // procedure.
        if (error.procedure.isEmpty())
            error.procedure = receiver->objectName();
    }
    error.context = ErrorReporter::contextText();
    ErrorReporter::report(error);
    // This is QCoreApplication::exit, not the C function: it tells the event loop to end with code
    // 1 and returns, so notify still has to give a result. It also runs for an AlreadyReported
    // error, which ends the program without a second message.
    exit(1);
    return false;
}
