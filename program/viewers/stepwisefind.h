#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAbstractItemView;
class QEventLoop;

namespace MListView {
class LVFindSearch;
}

// A find in a long list done in steps, between which the window keeps answering: the
// status line says how far it has come, and Esc (in the window) stops it. A search that
// ends within its first step is done at once, without a step of the window between.
class StepwiseFind : public QObject
{
public:
    // The list searched, in its window, and the status line that shows the progress: what
    // it shows now, and how it is shown something else.
    StepwiseFind(QAbstractItemView &list, std::function<QString()> shown, std::function<void(const QString &)> show);

    // The search's 1-based row, or 0 when none matched; nothing when it was stopped (by
    // Esc, or the list changed or the window closed before it was over). The status line
    // shows what it showed before once the search is over.
    std::optional<int> run(MListView::LVFindSearch &search);
    // Whether a search is under way.
    bool running() const { return m_running; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();

    QAbstractItemView &m_list;
    std::function<QString()> m_shown;
    std::function<void(const QString &)> m_show;
    bool m_running = false;
    bool m_stopped = false;
    QEventLoop *m_loop = nullptr;
};
