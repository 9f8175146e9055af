#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

// Takes files dragged from the desktop onto the widgets it watches. A drag is taken when
// it carries at least one local file, the widget accepts drops and no run is under way;
// its drop hands over the local file names, whole and in the drag's order, once the drop
// event has returned. Names that are no local files (web addresses) are passed over.
class FileDrop : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void watch(QWidget *widget);
    void unwatch(QWidget *widget);

signals:
    void dropped(const QStringList &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
