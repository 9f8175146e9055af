#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

// The log viewer ("frmLogViewer") as its callers reach it: the main window shows run logs
// in it, the end of a run shows the run's results in it, and the end of a zip run draws
// its compression chart on it beforehand. The viewer installs its loader for itself;
// while none is installed load() gives null and the callers show nothing.
//
// A caller loads the one instance, fills it while it is hidden, shows it modally, reads
// m_ClearLog after the show has returned and then releases it, so that every use starts
// from a fresh window.
class LogViewerWindow : public QDialog
{
    Q_OBJECT

public:
    using QDialog::QDialog;

    static const QString WindowName;

    // The loaded viewer; when none is loaded, a new one, not shown. Null while no viewer
    // is installed.
    static LogViewerWindow *load();
    // The loaded viewer, or null.
    static LogViewerWindow *loaded();
    // Unloads the loaded viewer (it stores its place) and releases it.
    static void release();

    // The user confirmed "Clear Log File?": the caller empties the log file.
    bool m_ClearLog = false;

    // A row at the end of the list: its text, its text colour (invalid: the list's own)
    // and, for an error row, the tag "True" that the Error button looks for.
    virtual void addRow(const QString &text, const QColor &colour, bool error) = 0;
    // The Clear button is offered (log files) or not (a run's results).
    virtual void setClearVisible(bool visible) = 0;
    // Seconds after which the shown viewer closes itself; 0 or less: it stays.
    virtual qint32 AutoShutdown() const = 0;
    virtual void setAutoShutdown(qint32 seconds) = 0;

    // The end of a zip run: the before-and-after chart (sizes in Kb, the ratio in
    // percent), one statistics line, and the "Show Stats" switch (its value, whose click
    // action runs when the value changes, and whether it is shown).
    virtual void DoChart(qint64 StartSize, qint64 EndSize, qint32 Percentage) = 0;
    virtual void PrintStats(const QString &sText) = 0;
    virtual void setShowStats(int value, bool visible) = 0;

    // Shows the viewer modally with the animation from the owner, owned by it, centred
    // over it or at the viewer's own place; returns when the viewer has been closed.
    void showModal(QWidget *owner, bool centred);
};
