#include "program/viewers/stepwisefind.h"

#include "program/ui/mlistview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

namespace {

// How long one step searches before the window answers again, and how many rows it
// examines between looks at the time.
constexpr qint64 FindStepMs = 40;
constexpr int FindRowsBetweenLooks = 512;

// Searches until the search is over or the step's time is up: true when over.
bool searchForAStep(MListView::LVFindSearch &search)
{
    QElapsedTimer step;
    step.start();
    while (!search.step(FindRowsBetweenLooks)) {
        if (step.elapsed() >= FindStepMs)
            return false;
    }
    return true;
}

} // namespace

StepwiseFind::StepwiseFind(QAbstractItemView &list, std::function<QString()> shown,
                           std::function<void(const QString &)> show)
    : m_list(list)
    , m_shown(std::move(shown))
    , m_show(std::move(show))
{
}

std::optional<int> StepwiseFind::run(MListView::LVFindSearch &search)
{
    if (searchForAStep(search))
        return search.found();
    const QString before = m_shown();
    m_running = true;
    m_stopped = false;
    QEventLoop loop;
    m_loop = &loop;
    const auto showProgress = [&] {
        const int percent = int(qint64(search.examined()) * 100 / std::max(1, search.toExamine()));
        m_show(QStringLiteral("Searching... ") + QString::number(percent) + QStringLiteral("% (Esc to stop)"));
    };
    QTimer steps;
    steps.setInterval(0);
    QObject::connect(&steps, &QTimer::timeout, &loop, [&] {
        if (searchForAStep(search))
            loop.quit();
        else
            showProgress();
    });
    // A list that changes under the search (another archive opened, entries deleted, the
    // rows sorted) has none of the rows it was searching.
    if (QAbstractItemModel *rows = m_list.model()) {
        QObject::connect(rows, &QAbstractItemModel::modelReset, &loop, [this] { stop(); });
        QObject::connect(rows, &QAbstractItemModel::layoutChanged, &loop, [this] { stop(); });
        QObject::connect(rows, &QAbstractItemModel::rowsRemoved, &loop, [this] { stop(); });
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, &loop, [this] { stop(); });
    }
    qApp->installEventFilter(this);
    const auto done = qScopeGuard([&] {
        qApp->removeEventFilter(this);
        m_running = false;
        m_loop = nullptr;
        m_show(before);
    });
    showProgress();
    steps.start();
    loop.exec();
    if (m_stopped)
        return std::nullopt;
    return search.found();
}

void StepwiseFind::stop()
{
    m_stopped = true;
    if (m_loop)
        m_loop->quit();
}

bool StepwiseFind::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != m_list.window())
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        stop();
        return true;
    }
    if (event->type() == QEvent::Close && widget == m_list.window())
        stop();
    return false;
}
