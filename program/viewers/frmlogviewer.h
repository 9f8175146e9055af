#pragma once

#include "program/store/logviewerwindow.h"

class DrawingBox;
class ListView;
class QCheckBox;
class QFrame;
class QPushButton;
class QScrollArea;
class QTimer;
class StatusBar;

// The log viewer: the lines its caller gives, in colour, with a jump from one error line
// to the next, printing, a request to clear the log, a self-closing count-down, a
// remembered place ("LogWindowPos") and a minimum size. For a completed backup it also
// carries a before-and-after compression chart and statistics lines beside the list.
// It reads and writes no log file: its callers fill it and act on m_ClearLog.
class frmLogViewer : public LogViewerWindow
{
    Q_OBJECT

public:
    explicit frmLogViewer(QWidget *parent = nullptr);
    ~frmLogViewer() override;

    // Makes the program load this window for the name "frmLogViewer".
    static void install();

    void addRow(const QString &text, const QColor &colour, bool error) override;
    void setClearVisible(bool visible) override;
    qint32 AutoShutdown() const override { return m_lAutoShutdown; }
    void setAutoShutdown(qint32 seconds) override { m_lAutoShutdown = seconds; }
    void DoChart(qint64 StartSize, qint64 EndSize, qint32 Percentage) override;
    void PrintStats(const QString &sText) override;
    void setShowStats(int value, bool visible) override;

    // Handlers of the buttons and the count-down, as a click or tick runs them.
    void cmdNextErr_Click();
    void cmdClearLog_Click();
    void cmdPrintLog_Click();
    void cmdClose_Click();
    void tmrShutdown_Timer();

    ListView *lvLog;
    // The chart, the statistics and their shadows stand in a column beside the list, as
    // tall as the list: in a window too short for them the column scrolls, as far down as
    // it takes to show the statistics' lines.
    QScrollArea *ChartColumn;
    DrawingBox *DrawArea;
    DrawingBox *picStats;
    QFrame *ShadowBox[2];
    QFrame *Picture1;
    QPushButton *cmdPrintLog;
    QPushButton *cmdClearLog;
    QCheckBox *chkShowStats;
    QPushButton *cmdNextErr;
    QPushButton *cmdClose;
    StatusBar *StatusBar1;
    QTimer *tmrShutdown;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_Resize();
    void Form_Unload();
    void chkShowStats_Click();
    void showWholeStatistics();
    void keepStatisticsInView();
    void CancelAutoShutdown();

    qint32 m_lAutoShutdown = 0;
    qint32 m_tickCount = 0;
    bool m_unloaded = false;
};
