#pragma once

#include "program/disc/cdrwoptions.h"
#include "program/settings/generaloptions.h"
#include "program/ui/pb.h"
#include "program/ui/statusbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QWidget>

// The main window, the wizard or the template editor, as far as the CD page reaches
// them: the destination box, the General page, and the labels and bars a write shows.
class CDPageHost : public QWidget
{
public:
    explicit CDPageHost(const QString &name)
    {
        setObjectName(name);
        txtDest = named(new QLineEdit(this), "txtDest");
        lblMinorStatus = named(new QLabel(this), "lblMinorStatus");
        lblDriveBuffer = named(new QLabel(this), "lblDriveBuffer");
        lblReadBuffer = named(new QLabel(this), "lblReadBuffer");
        MinorStatus = named(new PB(this), "MinorStatus");
        MajorStatus = named(new PB(this), "MajorStatus");
        AltMinorStatus = named(new QProgressBar(this), "AltMinorStatus");
        AltMajorStatus = named(new QProgressBar(this), "AltMajorStatus");
        StatusBar1 = named(new StatusBar({100, 100, 100}, this), "StatusBar1");
        general = new GeneralOptions(this);
        cd = new CDRWOptions(this);
    }

    QLineEdit *txtDest;
    QLabel *lblMinorStatus;
    QLabel *lblDriveBuffer;
    QLabel *lblReadBuffer;
    PB *MinorStatus;
    PB *MajorStatus;
    QProgressBar *AltMinorStatus;
    QProgressBar *AltMajorStatus;
    StatusBar *StatusBar1;
    GeneralOptions *general;
    CDRWOptions *cd;

private:
    template<class Control>
    static Control *named(Control *control, const char *name)
    {
        control->setObjectName(QString::fromLatin1(name));
        return control;
    }
};
