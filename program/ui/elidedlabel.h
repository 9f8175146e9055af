#pragma once

#include <QLabel>

// A label of one line that shows its text whole where it fits, else shortened with an
// ellipsis, the whole text then in its tool tip. text() stays the whole text. The text
// reads in its own direction (a path left to right also in a mirrored layout); the label's
// alignment places it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);

    // The text as it is drawn at the label's present width.
    QString shownText() const;
    // Any width will do: the text is shortened to it.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::TextElideMode m_mode;
};
