#pragma once

#include "platform/clock/clock.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/scopedtimezone.h"
#include "tests/testmain/testclock.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

#include <memory>

// Every schedule test runs in London time (with its changes to and from summer time)
// and a pinned locale, on a fixed clock.
class ScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_zone = std::make_unique<ScopedTimeZone>("Europe/London");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override
    {
        TestClock::setSource({});
        QLocale::setDefault(QLocale::system());
        m_zone.reset();
    }

    // "2026-03-09 08:00:00" as London time.
    static QDateTime at(const char *text)
    {
        return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    static void setNow(const char *text) { TestClock::setFixed(at(text)); }

private:
    std::unique_ptr<ScopedTimeZone> m_zone;
};
