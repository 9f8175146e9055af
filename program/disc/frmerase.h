#pragma once

#include "program/disc/discdialog.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Erases a re-writable disc, quickly (the table of contents) or completely, on the engine
// its caller hands it. Whoever calls, it is shown modally over the main window; a silent
// call erases quickly without showing it. It leaves RunState::EraseCancelled true when
// it closes without a completed erase, and never clears it.
class frmErase : public DiscDialog
{
    Q_OBJECT

public:
    explicit frmErase(QWidget *parent = nullptr);

    // Makes the program load this window for the name "frmErase".
    static void install();

    // Shown: returns when the dialog has closed (it has unloaded then). Silent: returns
    // once the erase has started or been refused.
    Q_INVOKABLE void ShowErase(DiscEngine *objCDR, bool bSilent);

    void cmdErase_Click();
    void cmdCancel_Click();

    bool Silent = false;

    // The writer and the disc in it, named when the dialog opens.
    QLabel *lblDrive;
    QCheckBox *chkQuikErase;
    QLabel *lblEraseMsg;
    QLabel *lblStatus;
    QPushButton *cmdErase;
    QPushButton *cmdCancel;

protected:
    bool Form_Unload() override;

private:
    void mobjCDR_ErasingDisc();
    void mobjCDR_EraseComplete();
    void mobjCDR_WriteError(int WriteError, int DeviceError);
    void setErasing(bool erasing);
    // Shows a refusal or failure and unloads.
    void giveUp(const QString &text, int style);
    void unload();

    // From the moment the engine accepts the erase until it reports its end.
    bool mblnErasing = false;
    bool mErased = false;
};
