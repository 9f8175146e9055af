#pragma once

#include "platform/ole/componenterror.h"
#include "platform/ole/errorobject.h"

#include <QList>
#include <gtest/gtest.h>

// Catches what the library reports to the error object, so a test can check that a
// failure was reported once, under its own number, and reached the caller as
// ComponentError::AlreadyReported.
struct ReportedFixture : ::testing::Test
{
    QList<ErrorReport> reports;

    void SetUp() override
    {
        ErrorObject::setHandler([this](const ErrorReport &report) { reports << report; });
    }
    void TearDown() override { ErrorObject::setHandler({}); }

    template<typename Call>
    void expectReported(long number, const char *procedure, Call &&call)
    {
        reports.clear();
        try {
            call();
            ADD_FAILURE() << "no error raised";
        } catch (const ComponentError &error) {
            EXPECT_EQ(error.number(), ComponentError::AlreadyReported);
        }
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].number, number);
        EXPECT_EQ(reports[0].project, "Brenlow");
        EXPECT_EQ(reports[0].procedure, procedure);
    }
};
