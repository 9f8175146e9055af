#include "program/ui/dtpicker.h"
#include "program/ui/timefields.h"
#include "tests/testmain/clickedpart.h"
#include "tests/testmain/testenvironment.h"

#include <QDateEdit>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The picker's date, clicked into at its day and at its year, takes the digits typed there;
// a drag keeps the text it selected.
TEST(TimeFields, APickersDateTakesDigitsWhereItWasClicked)
{
    DTPicker picker;
    picker.setValue(QDate(2031, 5, 17));
    picker.show();
    auto *field = picker.findChild<QDateEdit *>();
    ASSERT_NE(field, nullptr);
    typeIntoClickedPart(*field, QDateTimeEdit::DaySection, QStringLiteral("25"));
    EXPECT_EQ(picker.Value().toDate(), QDate(2031, 5, 25)) << field->text().toStdString();
    // The year as the date shows it: two digits or four.
    typeIntoClickedPart(*field, QDateTimeEdit::YearSection,
                        QStringLiteral("2035").right(field->sectionText(QDateTimeEdit::YearSection).size()));
    EXPECT_EQ(picker.Value().toDate(), QDate(2035, 5, 25)) << field->text().toStdString();

    auto *text = field->findChild<QLineEdit *>();
    ASSERT_NE(text, nullptr);
    text->selectAll();
    const QString dragged = text->selectedText();
    QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(text->width() - 2, text->height() / 2));
    EXPECT_EQ(text->selectedText(), dragged);
}

// Every date and time field the program makes goes through the door above: a source that
// makes one (or a kind of its own) also names the door.
TEST(TimeFields, EveryDateAndTimeFieldOfTheProgramTakesDigitsWhereClicked)
{
    static const QRegularExpression made(QStringLiteral(R"(new\s+Q(Date|Time|DateTime)Edit\b|public\s+Q(Date|Time|DateTime)Edit\b)"));
    QStringList bypassing;
    int making = 0;
    QDirIterator sources(TestEnvironment::sourceDir() + QStringLiteral("/program"), {QStringLiteral("*.cpp")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile file(sources.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QString source = QString::fromUtf8(file.readAll());
        int fields = 0;
        for (QRegularExpressionMatchIterator found = made.globalMatch(source); found.hasNext(); found.next())
            ++fields;
        if (fields == 0)
            continue;
        making += fields;
        if (source.count(QStringLiteral("TimeFields::takeDigitsWhereClicked(")) < fields)
            bypassing << file.fileName();
    }
    EXPECT_GE(making, 3) << "the schedule's time and date, the picker's date";
    EXPECT_TRUE(bypassing.isEmpty()) << bypassing.join(u' ').toStdString();
}

} // namespace
