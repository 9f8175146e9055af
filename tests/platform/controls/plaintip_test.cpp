#include "platform/controls/plaintip.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

// The tip Qt shows for the widget at the screen's middle, waited for.
QLabel *shownTip(const QString &tip, QWidget &anchor)
{
    QToolTip::showText(QGuiApplication::primaryScreen()->geometry().center(), tip, &anchor);
    QLabel *shown = nullptr;
    const bool tipShown = QTest::qWaitFor([&shown] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->inherits("QTipLabel") && window->isVisible())
                shown = qobject_cast<QLabel *>(window);
        return shown != nullptr;
    });
    return tipShown ? shown : nullptr;
}

} // namespace

// A tip whose line is wider than the screen stands inside it with all of its text laid out
// in its room, none cut off: a sentence with a long name, a long path, a long unbroken word.
TEST(PlainTip, ALineWiderThanTheScreenWrapsAndStaysWhole)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString name = QString(QStringLiteral("Nightly_photo_archive_of_the_whole_family_")).repeated(6).left(250);
    const QString texts[] = {
        QStringLiteral("Preparing to backup using configuration ") + name,
        QStringLiteral("/home/user/") + QString(QStringLiteral("Pictures of the summer/")).repeated(12) + "a.jpg",
        QString(u'W').repeated(400),
        QStringLiteral("First line\n") + name + QStringLiteral("\nlast line"),
    };
    QWidget anchor;
    anchor.resize(10, 10);
    anchor.show();
    for (const QString &text : texts) {
        const QString tip = PlainTip::of(text);
        QLabel *label = shownTip(tip, anchor);
        ASSERT_NE(label, nullptr) << text.toStdString();
        EXPECT_TRUE(screen.contains(label->frameGeometry()))
            << label->frameGeometry().width() << " wide on " << screen.width() << ": " << text.toStdString();
        // Laid out as the label lays it out, in the room it has.
        QTextDocument document;
        document.setDefaultFont(label->font());
        QTextOption option = document.defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        document.setDefaultTextOption(option);
        document.setHtml(label->text());
        document.setDocumentMargin(0);
        const int room = label->contentsRect().width() - 2 * label->margin();
        document.setTextWidth(room);
        EXPECT_LE(document.idealWidth(), room) << text.toStdString();
        EXPECT_LE(document.size().height(), label->contentsRect().height() - 2 * label->margin() + 1)
            << text.toStdString();
        EXPECT_EQ(document.toPlainText().remove(QChar(0x200B)).replace(QChar(0x2029), u'\n'), text);
        QToolTip::hideText();
    }
}

// A tip that fits keeps its lines as they are: a path is not wrapped at its separators,
// markup in a name shows as written.
TEST(PlainTip, ALineThatFitsIsKeptWhole)
{
    const QString text = QStringLiteral("/home/user/src/<b>report</b> & notes.txt");
    const QString tip = PlainTip::of(text);
    EXPECT_TRUE(tip.contains(QStringLiteral("white-space:pre'"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QChar(0x200B)));
    QTextDocument document;
    document.setHtml(tip);
    EXPECT_EQ(document.toPlainText(), text);
    EXPECT_TRUE(PlainTip::of(QString()).isEmpty());
}
