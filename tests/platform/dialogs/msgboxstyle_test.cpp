#include "platform/dialogs/msgboxstyle.h"
#include "tests/testmain/testenvironment.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// How much text a picture holds: the sum over its pixels of how far each stands from the
// background. The same glyphs hold the same ink however they are broken into lines; a
// glyph cut off at an edge takes its ink with it.
qint64 inkOf(const QImage &picture, const QColor &background)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int paper = qGray(background.rgb());
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAbs(qGray(image.pixel(x, y)) - paper);
    return ink;
}

// The ink of the text drawn whole on one line, in the label's font and colours.
qint64 inkOnOneLine(const QLabel &label, const QString &text)
{
    const QFontMetrics metrics = label.fontMetrics();
    QImage line(metrics.horizontalAdvance(text) + 40, metrics.height() + 8, QImage::Format_RGB32);
    const QColor paper = label.palette().color(label.backgroundRole());
    line.fill(paper);
    QPainter painter(&line);
    painter.setFont(label.font());
    painter.setPen(label.palette().color(label.foregroundRole()));
    painter.drawText(line.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.end();
    return inkOf(line, paper);
}

// A name longer than any line of a box, in a path, and a short text: the box shows every
// glyph of each (the long name wrapped between its letters), its text() stays the text as
// given, and it stands inside its screen.
TEST(MsgBoxStyle, TheBoxShowsEveryLetterOfAWordLongerThanItsLine)
{
    const QString name = QStringLiteral("Quarterly_report_of_the_accounts_").repeated(8);
    ASSERT_GE(name.size(), 250);
    for (const QString &text :
         {QStringLiteral("The file /home/user/%1/report.odt could not be read.\nIt is no longer there.").arg(name),
          QStringLiteral("The backup was written.")}) {
        SCOPED_TRACE(text.left(40).toStdString());
        QMessageBox box;
        MsgBoxStyle::apply(box, text, QStringLiteral("Pendrel"), MsgBoxStyle::Exclamation);
        box.show();
        QApplication::processEvents();
        EXPECT_EQ(box.text(), text);
        const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        QString oneLine = text;
        oneLine.replace(u'\n', u' ');
        const qint64 whole = inkOnOneLine(*label, oneLine);
        const qint64 shown = inkOf(box.grab(label->geometry()).toImage(), label->palette().color(label->backgroundRole()));
        EXPECT_GT(shown, whole * 95 / 100) << "shown " << shown << " of " << whole;
        EXPECT_TRUE(box.screen()->availableGeometry().contains(box.frameGeometry()))
            << box.frameGeometry().width() << "x" << box.frameGeometry().height();
    }
}

// Every message box of the program and its libraries is made where its text, buttons and icon are set up by
// MsgBoxStyle::apply (which also keeps a long word of the text from being cut): a box made
// anywhere else, or by Qt's static functions, fails here.
TEST(MsgBoxStyle, EveryMessageBoxIsSetUpByTheStyle)
{
    static const QRegularExpression made(
        QStringLiteral(R"(\bQMessageBox\s+\w+\s*[({]|new\s+QMessageBox\b|public\s+QMessageBox\b|)"
                       R"(QMessageBox::(warning|critical|information|question|about|aboutQt)\s*\()"));
    const QStringList doors{QStringLiteral("platform/dialogs/systemmessagebox.cpp"),
                            QStringLiteral("program/ui/mmanipulatemsgbox.cpp")};
    QStringList makers;
    for (const char *tree : {"program", "platform", "listbox", "tooltip", "shortcutbar"}) {
        QDirIterator sources(TestEnvironment::sourceDir() + u'/' + QLatin1String(tree), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             QDir::Files, QDirIterator::Subdirectories);
        while (sources.hasNext()) {
            QFile file(sources.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString source = QString::fromUtf8(file.readAll());
            if (!source.contains(made))
                continue;
            const QString name = file.fileName().mid(TestEnvironment::sourceDir().size() + 1);
            makers << name;
            EXPECT_TRUE(source.contains(QStringLiteral("MsgBoxStyle::apply("))) << name.toStdString();
        }
    }
    makers.sort();
    EXPECT_EQ(makers, doors);
}

} // namespace
