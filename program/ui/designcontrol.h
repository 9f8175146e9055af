#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

// A control that a host window places and whose stored properties it keeps (see
// DesignProperties). Every change of a stored property is reported, except while the
// stored properties are being read, and is followed by a refresh. The font is the
// widget's own (QWidget::setFont sets it); a new font is a change of "Font".
class DesignControl : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    QFont Font() const { return font(); }

    // Redraws from the properties; nothing for a control that draws from them directly.
    virtual void Refresh() {}

signals:
    // A stored property changed: the host's stored properties are out of date.
    void propertyChanged(const QString &name);

protected:
    // While one lives, the stored properties are being read: changes go unreported.
    class ReadingScope
    {
    public:
        explicit ReadingScope(DesignControl &control);
        ~ReadingScope();
        ReadingScope(const ReadingScope &) = delete;
        ReadingScope &operator=(const ReadingScope &) = delete;

    private:
        DesignControl &m_control;
    };

    // Stores a property's new value and reports the change.
    template<typename T>
    void assign(T &member, const T &value, const char *name)
    {
        member = value;
        changed(name);
    }

    // Reports the change of the property name and refreshes, unless it is being read.
    void changed(const char *name);

    void changeEvent(QEvent *event) override;

private:
    bool m_Reading = false;
};
