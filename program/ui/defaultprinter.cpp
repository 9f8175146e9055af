#include "program/ui/defaultprinter.h"

#include <QCoreApplication>
#include <QPrinter>

namespace DefaultPrinter {

namespace {
QPrinter *instance = nullptr;

// The printer goes with the application, while the print support it needs still exists.
void release()
{
    delete instance;
    instance = nullptr;
}
} // namespace

QPrinter &printer()
{
    if (!instance) {
        instance = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(release);
    }
    return *instance;
}

} // namespace DefaultPrinter
