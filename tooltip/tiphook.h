#pragma once

#include <QObject>

class TipWindow;

// The thread's hook: an event filter on the whole application through which the shared
// tip window sees the pointer resting on its tools (help events), leaving them and
// pressing on them. Installed while it lives.
class TipHook : public QObject
{
    Q_OBJECT

public:
    explicit TipHook(TipWindow &window);
    ~TipHook() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TipWindow &m_Window;
};
