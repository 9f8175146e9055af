#pragma once

#include <QListWidget>

// The inner list of MLListBox: an owner-drawn list whose items the control measures
// and draws. Every key passes through keyDown, keyPress or keyUp before the list acts
// on it: a handler may change the code, or set it to 0 to swallow the key. It tells
// selections that the user made apart from those made from code.
class InnerListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit InnerListBox(QWidget *parent);

    // The selected row, or -1.
    int selectedRow() const;
    // Selects the row; a row that names no item leaves no item selected.
    void selectRow(int row);

    // Lays the items out again after their heights changed.
    void relayout() { doItemsLayout(); }

signals:
    // Key codes and shift states as ControlInput gives them; handlers may change them.
    void keyDown(short &keyCode, short &shift);
    void keyPress(short &keyAscii);
    void keyUp(short &keyCode, short &shift);
    void userSelectionChanged();
    void rightButtonReleased();
    void scrolled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Runs one piece of the user's input and reports the selection it changed.
    template<typename Handler>
    void asUserInput(Handler handler);
};
