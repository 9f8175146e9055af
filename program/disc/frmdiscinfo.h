#pragma once

#include "program/disc/discdialog.h"

class QGroupBox;
class QLabel;
class QPushButton;

// What the engine it is handed reports of the disc in the selected writer (sessions,
// last session, type, status, free space), with the commands that close an open session
// or the whole disc. Modeless; a single dialog, which a second call re-targets.
class frmDiscInfo : public DiscDialog
{
    Q_OBJECT

public:
    explicit frmDiscInfo(QWidget *parent = nullptr);

    // Makes the program load this window for the name "frmDiscInfo".
    static void install();

    // Shows the dialog over frmParent with the disc's values; without a disc only says
    // so and unloads. Returns at once.
    Q_INVOKABLE void ShowDiscInfo(DiscEngine *objCDR, QWidget *frmParent);
    // Fills the values from the engine; only an incomplete last session enables the two
    // close commands.
    void SetStatus();

    void cmdCloseSession_Click();
    void cmdCloseDisc_Click();
    void cmdOK_Click();

    QGroupBox *fraInfo;
    QLabel *lblValueSessions;
    QLabel *lblValueLastSessionStatus;
    QLabel *lblValueDiscType;
    QLabel *lblValueDiscStatus;
    QLabel *lblValueFreeSpaceBlocks;
    QLabel *lblStatus;
    QPushButton *cmdCloseSession;
    QPushButton *cmdCloseDisc;
    QPushButton *cmdOK;

protected:
    bool Form_Unload() override;

private:
    void closeCommand(bool wholeDisc);
    void mobjCDR_ClosingSession();
    void mobjCDR_WritingComplete();
    void mobjCDR_WriteError(int WriteError, int DeviceError);
    // Animated towards the main window.
    void unload();

    // From the moment the engine accepts a close until it reports the end.
    bool mblnClosing = false;
    QPointer<QWidget> m_parent;
};
