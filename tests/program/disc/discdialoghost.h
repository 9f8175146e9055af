/*
 * Records what dialogs and a disc engine do during a test, as plain strings that the test can
 * compare. One class installs itself as the dialog handler for its lifetime and answers each
 * dialog in code; the other turns engine signals into a list of lines. Both must exist before the
 * action under test, since neither sees what came earlier.
 */
#pragma once

#include "platform/dialogs/dialogrunner.h"
#include "platform/disc/discengine.h"
#include "tests/platform/disc/discrun.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdialogrunner.h"

#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

#include <functional>

// Runs the dialogs that the disc dialogs open: message boxes are recorded as
// "information: TEXT @ OWNER" (or "critical: …") and answered with OK; any other dialog
// goes to `onDialog`.
class DialogScript
{
public:
    DialogScript()
    {
        // The handler captures this object, so the destructor has to clear it and copying is
        // deleted.
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                const QString icon = box->icon() == QMessageBox::Critical      ? QStringLiteral("critical")
                                     : box->icon() == QMessageBox::Information ? QStringLiteral("information")
                                                                               : QStringLiteral("other");
                // The three-argument arg() substitutes in one pass, so a "%1" inside the box's
                // text stays as it is.
                messages << QStringLiteral("%1: %2 @ %3")
                                .arg(icon, box->text(),
                                     box->parentWidget() ? box->parentWidget()->objectName() : QStringLiteral("none"));
                titles << box->windowTitle();
                return int(QMessageBox::Ok);
            }
            // The result is Rejected whatever the callback does to the dialog, even if it calls
            // accept().
            if (onDialog)
                onDialog(dialog);
            return int(QDialog::Rejected);
        });
    }
    ~DialogScript() { TestDialogRunner::setHandler({}); }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    QStringList messages;
    // Filled together with `messages`, so the same index means the same box.
    QStringList titles;
    std::function<void(QDialog &)> onDialog;
};

// The owning window's handlers, connected before any dialog's: the engine's events in
// the order they came.
class OwnerEvents : public QObject
{
public:
    explicit OwnerEvents(DiscEngine &engine)
    {
        // Qt calls slots in connection order, so this entry precedes the effects of handlers
        // connected later.
        connect(&engine, &DiscEngine::ErasingDisc, this, [this] { events << QStringLiteral("ErasingDisc"); });
        connect(&engine, &DiscEngine::EraseComplete, this, [this] { events << QStringLiteral("EraseComplete"); });
        connect(&engine, &DiscEngine::ClosingSession, this, [this] { events << QStringLiteral("ClosingSession"); });
        connect(&engine, &DiscEngine::ClosingDisc, this, [this] { events << QStringLiteral("ClosingDisc"); });
        connect(&engine, &DiscEngine::WritingComplete, this, [this] { events << QStringLiteral("WritingComplete"); });
        // Code 5 on device 0 is recorded as "WriteError 5 0".
        connect(&engine, &DiscEngine::WriteError, this,
                [this](int code, int device) { events << QStringLiteral("WriteError %1 %2").arg(code).arg(device); });
    }

    QStringList events;
};
