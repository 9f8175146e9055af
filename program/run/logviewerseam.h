#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>

// How the end of a run fills and shows the log viewer without knowing it: the viewer
// installs a function here; without one nothing is shown.
namespace LogViewerSeam {

struct Row
{
    QString text;
    QColor colour;
    QString tag; // "True" for an error line
};

struct Request
{
    QList<Row> rows;
    QString caption;
    int AutoShutdown = 0; // seconds until the viewer closes itself; 0 never
    bool modal = true;
};

using Viewer = std::function<void(const Request &request)>;

// Installs the viewer; an empty function removes it.
void install(Viewer viewer);
// Fills and shows the viewer; nothing when none is installed.
void show(const Request &request);

} // namespace LogViewerSeam
