/*
 * Keeps one factory in a function-local static, ready however early setFactory runs; create calls
 * it and gives the window it gets its object name.
 */
#include "program/wizard/noticewindow.h"

namespace {
NoticeWindow::Factory &installedNoticeFactory()
{
    static NoticeWindow::Factory factory;
    return factory;
}
} // namespace

void NoticeWindow::setFactory(Factory factory)
{
    installedNoticeFactory() = std::move(factory);
}

NoticeWindow *NoticeWindow::create()
{
    NoticeWindow *window = installedNoticeFactory() ? installedNoticeFactory()() : nullptr;
    if (window)
        window->setObjectName(QStringLiteral("frmTip"));
    return window;
}
