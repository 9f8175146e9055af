#include "program/wizard/noticewindow.h"

namespace {
NoticeWindow::Factory &installed()
{
    static NoticeWindow::Factory factory;
    return factory;
}
} // namespace

void NoticeWindow::setFactory(Factory factory)
{
    installed() = std::move(factory);
}

NoticeWindow *NoticeWindow::create()
{
    NoticeWindow *window = installed() ? installed()() : nullptr;
    if (window)
        window->setObjectName(QStringLiteral("frmTip"));
    return window;
}
