#pragma once

#include "listbox/mllistbox.h"
#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"
#include "tests/platform/ole/errornumber.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// A small host window carrying one list ("lstConfigs"), as the program's windows do.
// Unexpected errors that the control reports are collected instead of shown.
class ListBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ErrorObject::setHandler([this](const ErrorReport &report) { reports << report; });
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8.25);
        host.setFont(font);
        host.resize(240, 300);
    }
    void TearDown() override { ErrorObject::setHandler({}); }

    // A control on the host, in run or design mode, sized 200 by 240 pixels.
    MLListBox &makeList(MLListBox::Mode mode = MLListBox::Mode::Run)
    {
        list = std::make_unique<MLListBox>(&host, mode);
        list->setObjectName(QStringLiteral("lstConfigs"));
        list->InitProperties();
        list->setGeometry(10, 10, 200, 240);
        return *list;
    }

    QListWidget &inner() const { return *qobject_cast<QListWidget *>(list->hwnd()); }

    // The height of one line of the control's font.
    int lineHeight() const { return QFontMetrics(list->Font()->toQFont()).height(); }

    // The control as it shows on screen.
    QImage shot() const { return list->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    QRect itemRect(int row) const { return inner().visualItemRect(inner().item(row)); }

    static QImage solid(int width, int height, QColor color)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    QWidget host;
    std::unique_ptr<MLListBox> list;
    QList<ErrorReport> reports;
};
