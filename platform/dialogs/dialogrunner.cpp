#include "platform/dialogs/dialogrunner.h"

#include <QDialog>

namespace DialogRunner {

namespace {
Handler &installed()
{
    static Handler handler;
    return handler;
}
} // namespace

int exec(QDialog &dialog)
{
    if (installed())
        return installed()(dialog);
    return dialog.exec();
}

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

} // namespace DialogRunner
