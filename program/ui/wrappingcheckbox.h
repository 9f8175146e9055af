#pragma once

#include <QCheckBox>

// A check box whose caption wraps onto further lines within its width, as the designs'
// multi-line check boxes do. The caption stays one text.
class WrappingCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit WrappingCheckBox(const QString &text, QWidget *parent = nullptr);

    // The caption wraps to whatever width the box is given, so it asks for no more.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
