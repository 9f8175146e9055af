#include "program/ui/sharedhelpers.h"

#include "platform/system/regionalformat.h"
#include "program/ui/dtpicker.h"
#include "program/ui/imagelist.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QPixmap solid(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

TEST(GetPicture, KeysMatchExactlyAndTheLastMatchWins)
{
    EXPECT_TRUE(modFunctions::GetPicture("Tick").isNull()); // no main window

    QWidget main;
    main.setObjectName("frmMain");
    auto *icons = new ImageList(QSize(16, 16), &main);
    icons->setObjectName("MenuIcons");
    icons->add(solid(Qt::red), "Tick");
    icons->add(solid(Qt::green), "From16");
    icons->add(solid(Qt::blue), "Tick");
    icons->add(solid(Qt::yellow), "Zip disks");

    EXPECT_EQ(modFunctions::GetPicture("Tick").image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(modFunctions::GetPicture("Zip disks").image().pixelColor(0, 0), QColor(Qt::yellow));
    for (const char *missing : {"tick", "TICK", "Tick ", "From16Cross", ""})
        EXPECT_TRUE(modFunctions::GetPicture(missing).isNull()) << missing;
}

TEST(GetOS, RecordOfTheRunningSystem)
{
    const OsVersionInfo info = modFunctions::GetOS();
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_GT(info.dwMajorVersion, 3u);
}

TEST(ValidateNumbers, OnlyDigitsAndBackspacePass)
{
    for (int key : std::initializer_list<int>{'0', '5', '9', 8})
        EXPECT_EQ(modFunctions::ValidateNumbers(key), key) << key;
    for (int key : std::initializer_list<int>{'-', '+', '.', ',', ' ', '/', ':', 'a', 'E', 0, 3, 13, 22, 24, 27, 127, 0x0665 /* Arabic five */})
        EXPECT_EQ(modFunctions::ValidateNumbers(key), 0) << key;
}

class SetDateFmt : public ::testing::Test
{
protected:
    QString shortDate(const QDate &date) const
    {
        return picker.locale().toString(date, RegionalFormat::shortDateFormat());
    }

    DTPicker picker;
};

TEST_F(SetDateFmt, ZeroDateWithCheckBoxLosesItsValueAndShowsBlank)
{
    picker.setCheckBox(true);
    picker.setValue(DTPicker::ZeroDate);
    ASSERT_EQ(picker.Value().toDate(), DTPicker::ZeroDate);
    QSignalSpy changes(&picker, &DTPicker::Change);
    modFunctions::SetDateFmt(&picker);
    EXPECT_TRUE(picker.Value().isNull());
    EXPECT_EQ(picker.Format(), DTPicker::dtpCustom);
    EXPECT_EQ(picker.CustomFormat(), " ");
    EXPECT_EQ(picker.Text(), " ");
    EXPECT_EQ(changes.size(), 1);
}

TEST_F(SetDateFmt, ZeroDateWithoutCheckBoxKeepsItsValueAndShowsBlank)
{
    picker.setValue(DTPicker::ZeroDate);
    modFunctions::SetDateFmt(&picker);
    EXPECT_EQ(picker.Value().toDate(), DTPicker::ZeroDate);
    EXPECT_EQ(picker.Text(), " ");
}

TEST_F(SetDateFmt, NoDateShowsBlankAndARealDateItsShortForm)
{
    picker.setCheckBox(true);
    picker.setValue(QVariant());
    modFunctions::SetDateFmt(&picker);
    EXPECT_EQ(picker.Text(), " ");

    const QDate date(2026, 3, 9);
    picker.setValue(date);
    modFunctions::SetDateFmt(&picker);
    EXPECT_EQ(picker.Value().toDate(), date);
    EXPECT_EQ(picker.Format(), DTPicker::dtpShortDate);
    EXPECT_EQ(picker.CustomFormat(), " "); // left as it was
    EXPECT_EQ(picker.Text(), shortDate(date));
    EXPECT_TRUE(picker.Text().contains("2026"));
}

} // namespace
