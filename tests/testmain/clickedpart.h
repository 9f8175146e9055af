#pragma once

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

// Clicks into a part (hour, minute, day, ...) of a shown date or time field just after the
// part's first character, as a user clicks into the text, then types the digits.
inline void typeIntoClickedPart(QDateTimeEdit &field, QDateTimeEdit::Section part, const QString &digits)
{
    auto *text = field.findChild<QLineEdit *>();
    if (!text)
        return;
    // The part's place in the text: the sections stand in the order the format gives them.
    int start = 0;
    for (int k = 0; k < field.sectionCount(); ++k) {
        const QString shown = field.sectionText(field.sectionAt(k));
        start = int(text->text().indexOf(shown, start));
        if (field.sectionAt(k) == part)
            break;
        start += int(shown.size());
    }
    const int y = text->height() / 2;
    int x = 0;
    while (x < text->width() && text->cursorPositionAt(QPoint(x, y)) <= start)
        ++x;
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x + 1, y));
    QTest::keyClicks(&field, digits);
}
