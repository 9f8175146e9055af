#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// An up-down control: two arrow buttons that step a number within a range and show it
// in their buddy text box. A step starts from the number the box shows, or from the
// control's own value when the box holds no number. Beside its buddy (the same parent) it
// stands against the box's right edge, as high as the box, wherever the box is placed.
class UpDown : public QWidget
{
    Q_OBJECT

public:
    explicit UpDown(QWidget *parent = nullptr);

    void setBuddy(QLineEdit *buddy);
    QLineEdit *buddy() const { return m_buddy; }

    void setRange(int minimum, int maximum);
    int Min() const { return m_min; }
    int Max() const { return m_max; }

    int Value() const { return m_value; }
    // Takes the value into the range and shows it in the buddy.
    void setValue(int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int delta);
    void standAgainstBuddy();

    QToolButton *m_up;
    QToolButton *m_down;
    QLineEdit *m_buddy = nullptr;
    int m_min = 0;
    int m_max = 100;
    int m_value = 0;
    bool m_aligning = false;
};
