/*
 * Tests the small helpers that windows share: looking up menu pictures, reading the system's
 * version, filtering typed keys and formatting date pickers. Number filtering is checked twice,
 * first as a plain function on key codes and then through simulated typing in a visible dialog,
 * where focus and default buttons also play a part. Each test builds its own widgets, so the tests
 * can run in any order.
 */
#include "program/ui/sharedhelpers.h"

#include "platform/system/regionalformat.h"
#include "program/ui/dtpicker.h"
#include "program/ui/imagelist.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A single flat colour lets pixel (0, 0) tell which list entry a lookup returned.
QPixmap solid(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return pixmap;
}

TEST(GetPicture, KeysMatchExactlyAndTheLastMatchWins)
{
    EXPECT_TRUE(modFunctions::GetPicture("Tick").isNull()); // no main window

    // GetPicture is handed only a key, so the main window and its image list are given the object
    // names it is to find them by.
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
    // Near misses: other case, a trailing space, a longer key that begins with the existing
    // "From16", and an empty key.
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
    // A key that passes comes back unchanged, and 8 is the backspace code.
    for (int key : std::initializer_list<int>{'0', '5', '9', 8})
        EXPECT_EQ(modFunctions::ValidateNumbers(key), key) << key;
    // Enter (13) and Escape (27) are refused here as well, so a box using this filter needs
    // another way to let them reach its window. The Arabic digit shows that only '0' to '9' count,
    // not every Unicode digit.
    for (int key : std::initializer_list<int>{'-', '+', '.', ',', ' ', '/', ':', 'a', 'E', 0, 3, 13, 22, 24, 27, 127, 0x0665 /* Arabic five */})
        EXPECT_EQ(modFunctions::ValidateNumbers(key), 0) << key;
}

// A number box takes the digits typed and swallows other characters, while the window's
// keys still work from it: Tab and Shift+Tab move on, Enter presses the default button,
// Escape closes the dialog.
TEST(AcceptOnlyNumbers, DigitsGoInAndTheWindowsKeysStillWork)
{
    QDialog dialog;
    auto *box = new QLineEdit(&dialog);
    // Created after the first box, so it comes next in the tab order.
    auto *next = new QLineEdit(&dialog);
    next->move(0, 40);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->move(0, 80);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    modFunctions::AcceptOnlyNumbers(box);
    dialog.show();
    // Focus changes and key handling depend on the dialog being the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("1a2-3 x"));
    EXPECT_EQ(box->text(), QStringLiteral("123"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(dialog.focusWidget(), next);
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(dialog.focusWidget(), box);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_FALSE(dialog.isVisible());

    // Enter has closed the dialog, so it is shown again to try Escape, which must turn the result
    // from Accepted to Rejected.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(box->text(), QStringLiteral("123"));
}

class SetDateFmt : public ::testing::Test
{
protected:
    // Builds the expected text from the picker's locale and the regional format, so the tests hold
    // under different regional settings.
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
    // Created after setValue, so it counts only the change made by SetDateFmt itself.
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
    // Without a check box the value must stay, and only the display goes blank.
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
    // The blank custom format stays stored but has no effect, because Format is now dtpShortDate.
    EXPECT_EQ(picker.CustomFormat(), " "); // left as it was
    EXPECT_EQ(picker.Text(), shortDate(date));
    // The comparison above would also pass with a two-digit year; this one requires all four
    // digits.
    EXPECT_TRUE(picker.Text().contains("2026"));
}

} // namespace
