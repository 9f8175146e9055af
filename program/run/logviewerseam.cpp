/*
 * Keeps the viewer in a function-local static, created on first use, so install works even during
 * static initialisation.
 */
#include "program/run/logviewerseam.h"

namespace LogViewerSeam {

namespace {
Viewer &installed()
{
    static Viewer viewer;
    return viewer;
}
} // namespace

void install(Viewer viewer)
{
    installed() = std::move(viewer);
}

void show(const Request &request)
{
    if (installed())
        installed()(request);
}

} // namespace LogViewerSeam
