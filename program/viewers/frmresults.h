#pragma once

#include <QDialog>
#include <QList>

class ListView;
class QPushButton;
class QTreeWidgetItem;

// The lines an archive operation produced (tested, removed, extracted, replaced or
// skipped entries, warnings, the completion line), gathered while the window is hidden
// and shown to the user when the operation has ended.
class frmResults : public QDialog
{
    Q_OBJECT

public:
    explicit frmResults(QWidget *owner);
    ~frmResults() override;

    // Appends one line. Lines join the list together when the window is shown: an
    // operation on many entries adds them at no cost per line.
    void AddMessage(const QString &sMessage);
    // Sizes the column to its lines and header, brings the last line into view and
    // shows the window modally over its owner; returns once it is hidden or closed.
    void ShowResult();
    // Whether any line was added.
    bool HasMessages() const;
    // Takes back the last line added when it reads `sMessage`; whether it did.
    bool RemoveLastMessage(const QString &sMessage);

    void cmdOK_Click();

    ListView *txtResults;
    QPushButton *cmdOK;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showLastLine();
    // Whether the list shows its last line: it keeps it in sight while its room changes.
    bool m_atLastLine = true;
    // The lines not in the list yet.
    QList<QTreeWidgetItem *> m_pending;
};
