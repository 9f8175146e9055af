#pragma once

#include <QObject>

class QWidget;

// The key that closes a dialog ends with it: while the dialog runs, the key last pressed
// in it is noted; when the dialog is gone with that key still down, its repeats and its
// release are swallowed, so that they reach no window the dialog uncovers. Keys pressed
// after that release go where they always go.
class ClosingKey : public QObject
{
public:
    explicit ClosingKey(QWidget &dialog);
    ~ClosingKey() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_dialog;
    int m_key = 0;
};
