#pragma once

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSize>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

// What a label shows of its text, as the user reads it, and whether it holds a link:
// Qt reads a label's text as markup when it is told to, or when the text looks like it.
struct ShownLabel
{
    QString text;
    bool link = false;
    // The label's size on the screen.
    QSize size;
};

inline ShownLabel shownBy(const QLabel &label)
{
    const bool rich = label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return {label.text(), false, label.size()};
    QTextDocument document;
    document.setHtml(label.text());
    // A break a tip allows inside a word too long for its line (a zero-width space, where
    // a long path meets a narrow screen) is nothing the user reads: a name's own is shown
    // as an escape.
    ShownLabel shown{document.toPlainText().remove(QChar(0x200B)), false, label.size()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            shown.link = shown.link || fragment.fragment().charFormat().isAnchor();
    }
    return shown;
}

// The tool tip shown now, read from the tip window itself; an empty text when none is.
inline ShownLabel shownToolTip()
{
    for (QWidget *shown : QApplication::topLevelWidgets()) {
        auto *tip = qobject_cast<QLabel *>(shown);
        if (tip && tip->objectName() == QLatin1String("qtooltip_label") && tip->isVisible())
            return shownBy(*tip);
    }
    return {};
}

// The tool tip the widget shows when the pointer rests at `at` (in the widget's own
// coordinates; an item view's viewport for its rows).
inline ShownLabel shownToolTip(QWidget &widget, QPoint at)
{
    // A tip still shown (one fading out after an earlier test, say) is no answer: only the
    // tip this event shows is.
    for (QWidget *shown : QApplication::topLevelWidgets()) {
        if (shown->objectName() == QLatin1String("qtooltip_label"))
            shown->hide();
    }
    QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &help);
    return shownToolTip();
}
