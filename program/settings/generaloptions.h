#pragma once

#include "program/settings/appearancepage.h"
#include "program/store/runlog.h"

#include <QComboBox>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QToolButton;

// The option page "General Options": subfolders, stored paths, wiping a removable target,
// testing the archive afterwards, a temporary file and its folder, the archive comment
// and password, the run log, the run priority and the action after the run. Section
// "GeneralOptions" of a configuration file; the password lives in the user's keyring
// under the file's path, never in the file.
class GeneralOptions : public AppearancePage, public RunLogOptions
{
    Q_OBJECT
    Q_PROPERTY(int chkWipeTarget READ chkWipeTarget WRITE setchkWipeTarget)
    Q_PROPERTY(int CommentCK READ CommentCK WRITE setCommentCK)
    Q_PROPERTY(QString CommentText READ CommentText WRITE setCommentText)
    Q_PROPERTY(int EncryptCode READ EncryptCode WRITE setEncryptCode)
    Q_PROPERTY(QString EncryptCodeText READ EncryptCodeText WRITE setEncryptCodeText)
    Q_PROPERTY(QString LogFileName READ LogFileName WRITE setLogFileName)
    Q_PROPERTY(int PathforTemp READ PathforTemp WRITE setPathforTemp)
    Q_PROPERTY(QString PathForTempText READ PathForTempText WRITE setPathForTempText)
    Q_PROPERTY(int PreservePaths READ PreservePaths WRITE setPreservePaths)
    Q_PROPERTY(int AutoVerify READ AutoVerify WRITE setAutoVerify)
    Q_PROPERTY(int ProcessSubfolders READ ProcessSubfolders WRITE setProcessSubfolders)
    Q_PROPERTY(int UseLog READ UseLog WRITE setUseLog)
    Q_PROPERTY(int LogLevel READ LogLevel WRITE setLogLevel)
    Q_PROPERTY(int Priority READ Priority WRITE setPriority)
    Q_PROPERTY(QString PostRun READ PostRun WRITE setPostRun)
    Q_PROPERTY(bool AppendLog READ AppendLog WRITE setAppendLog)
    Q_PROPERTY(QComboBox *PostRunCombo READ PostRunCombo)

public:
    explicit GeneralOptions(QWidget *parent = nullptr);

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    void SettingsSaved(const QString &pZVBFile) override;
    void SetXZip(ZipEngine &engine) override;
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // Check boxes: 0 clear, 1 ticked; any other number than 0 ticks. Setting one runs
    // the box's own handling when its state changes.
    int chkWipeTarget() const;
    void setchkWipeTarget(int value);
    int CommentCK() const;
    void setCommentCK(int value);
    int EncryptCode() const;
    void setEncryptCode(int value);
    int PathforTemp() const;
    void setPathforTemp(int value);
    int PreservePaths() const;
    void setPreservePaths(int value);
    int AutoVerify() const;
    void setAutoVerify(int value);
    int UseLog() const override;
    void setUseLog(int value);
    // Sets the box, then the host's folder tree takes the switch and is marked again
    // from the host's source list.
    int ProcessSubfolders() const;
    void setProcessSubfolders(int value);

    QString CommentText() const;
    void setCommentText(const QString &value);
    QString EncryptCodeText() const;
    void setEncryptCodeText(const QString &value);
    QString LogFileName() const override;
    void setLogFileName(const QString &value);
    QString PathForTempText() const;
    void setPathForTempText(const QString &value);

    // List positions (0 "Minimal"/"Idle", ...), -1 when no item is selected.
    int LogLevel() const override;
    void setLogLevel(int value);
    int Priority() const;
    void setPriority(int value);
    // The text of the post-run box.
    QString PostRun() const;
    void setPostRun(const QString &value);
    // True when "Append" is selected.
    bool AppendLog() const override;
    void setAppendLog(bool value);
    QComboBox *PostRunCombo() const { return cmbPostRun; }

    // The design-time properties a host stores: the appearance, then "PostRunCombo", a
    // value kept for the host that nothing reads (0 when the host stored none). Written
    // with only the values that differ from their defaults.
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    void cmdBrowseLog_Click();
    void cmdBrowseTemp_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chkPathForTemp_Click();
    void chkWipeTargetCK_Click();
    // The host's own folder tree takes the subfolder switch and is marked again.
    void applySubfolders();
    // ".ZVL" appended to a log name that does not end so.
    void txLog_LostFocus();

    QCheckBox *chkProcessSubFolders;
    QCheckBox *chkPreservePaths;
    QCheckBox *chkWipeTargetCK;
    QCheckBox *chkAutoVerify;
    QComboBox *cmbPriority;
    QComboBox *cmbPostRun;
    QGroupBox *fraTemp;
    QCheckBox *chkPathForTemp;
    QLineEdit *txPathForTempText;
    QToolButton *cmdBrowseTemp;
    QGroupBox *fraComment;
    QCheckBox *chkCommentCK;
    QPlainTextEdit *txCommentText;
    QGroupBox *fraLog;
    QCheckBox *chkLog;
    QLabel *lblFileName;
    QLineEdit *txLog;
    QToolButton *cmdBrowseLog;
    QLabel *lblLogLevel;
    QComboBox *cmbLogLevel;
    QRadioButton *optAppend[2];
    QGroupBox *fraPassword;
    QCheckBox *chkEncryptCode;
    QLineEdit *txEncryptCodeText;
    // Empty on a newly placed page.
    QVariant m_PostRunCombo;
    // Why the loaded configuration's password is missing when the keyring did not give
    // it; empty when it was read or none was needed.
    QString m_PasswordUnread;
    // The password the loaded configuration file itself holds (written before passwords
    // were kept elsewhere); empty when it holds none. It stays there until it is kept
    // elsewhere.
    QString m_PasswordInConfiguration;
    // Whether the password to save is the one the configuration file holds.
    bool keepsPasswordInConfiguration() const;
};
