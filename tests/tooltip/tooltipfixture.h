#pragma once

#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"
#include "tests/platform/ole/errornumber.h"
#include "tooltip/tipwindow.h"
#include "tooltip/tooltip.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// A windowless control: a plain object in its container, placed by its geometry.
class WindowlessControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QRect geometry MEMBER m_Geometry)

public:
    WindowlessControl(QWidget *container, const QRect &geometry)
        : QObject(container)
        , m_Geometry(geometry)
    {
    }

private:
    QRect m_Geometry;
};

// A host window with two buttons and a windowless control, and one Tooltip object.
// Unexpected errors that the component reports are collected instead of shown.
class TooltipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrorObject::setHandler([this](const ErrorReport &report) { reports << report; });
        host = std::make_unique<QWidget>();
        host->setGeometry(100, 100, 300, 200);
        cmdOK = new QPushButton(QStringLiteral("OK"), host.get());
        cmdOK->setGeometry(10, 10, 80, 24);
        cmdCancel = new QPushButton(QStringLiteral("Cancel"), host.get());
        cmdCancel->setGeometry(100, 10, 80, 24);
        lblHint = new WindowlessControl(host.get(), QRect(10, 100, 120, 30));
        host->show();
        tips = std::make_unique<Tooltip>();
    }

    void TearDown() override
    {
        tips.reset();
        host.reset();
        ErrorObject::setHandler({});
    }

    static TipWindow &window() { return *Tooltip::sharedWindow(); }

    // The pointer rests over the widget at pos (its centre by default); true when a tip
    // took the help event.
    static bool hover(QWidget *widget, QPoint pos = QPoint(-1, -1))
    {
        if (pos == QPoint(-1, -1))
            pos = widget->rect().center();
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QCoreApplication::sendEvent(widget, &help);
        return help.isAccepted();
    }

    static void send(QWidget *widget, QEvent::Type type)
    {
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    }

    static QString shownText() { return window().isVisible() ? window().tipText() : QString(); }

    QList<ErrorReport> reports;
    std::unique_ptr<QWidget> host;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    WindowlessControl *lblHint = nullptr;
    std::unique_ptr<Tooltip> tips;
};
