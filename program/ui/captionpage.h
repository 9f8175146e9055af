#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QPlainTextEdit;

// The caption editor: edits the property "Caption" of the first of the selected
// controls (any object with such a property) in a multi-line box. Line breaks typed
// into the box become part of the caption.
class CaptionPage : public QDialog
{
    Q_OBJECT

public:
    explicit CaptionPage(QWidget *parent = nullptr);

    // The controls the page works on; the box shows the first one's caption.
    void SelectionChanged(const QList<QObject *> &selected);
    // Sets the first selected control's caption to the text of the box.
    void ApplyChanges();
    // The box was edited since the selection was shown or the changes applied.
    bool Changed() const { return m_Changed; }

    // Runs the page over the selected controls; OK applies an edited caption.
    // Returns the dialog's result.
    static int edit(const QList<QObject *> &selected, QWidget *parent = nullptr);

private:
    QLabel *lblCaption;
    QPlainTextEdit *txtCaption;
    QList<QPointer<QObject>> m_Selected;
    bool m_Changed = false;
};
