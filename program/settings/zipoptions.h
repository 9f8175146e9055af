#pragma once

#include "program/settings/optionpageshell.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmSfx;

// The option page "Zip Options": compression level, growing an existing archive and the
// files then left out, splitting into pieces of a size in kilobytes, and the
// self-extractor settings of its own dialog. Section "ZipOptions" of a configuration file.
class ZipOptions : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(int CompLevel READ CompLevel WRITE setCompLevel)
    Q_PROPERTY(int GrowExisting READ GrowExisting WRITE setGrowExisting)
    Q_PROPERTY(int SkipIfExisting READ SkipIfExisting WRITE setSkipIfExisting)
    Q_PROPERTY(int SkipIfNotExisting READ SkipIfNotExisting WRITE setSkipIfNotExisting)
    Q_PROPERTY(int SkipIfOlderDate READ SkipIfOlderDate WRITE setSkipIfOlderDate)
    Q_PROPERTY(int SkipIfOlderVersion READ SkipIfOlderVersion WRITE setSkipIfOlderVersion)
    Q_PROPERTY(QString SplitSize READ SplitSize WRITE setSplitSize)
    Q_PROPERTY(int Splitting READ Splitting WRITE setSplitting)

public:
    explicit ZipOptions(QWidget *parent = nullptr);

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    void SetXZip(ZipEngine &engine) override;
    // Splitting on needs a size that is a number above 0.
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // The selected index of the compression list (0 Maximum .. 3 No Compression).
    int CompLevel() const;
    void setCompLevel(int value);
    // Check boxes: 0 clear, 1 ticked; any other number than 0 ticks.
    int GrowExisting() const;
    void setGrowExisting(int value);
    int SkipIfExisting() const;
    void setSkipIfExisting(int value);
    int SkipIfNotExisting() const;
    void setSkipIfNotExisting(int value);
    int SkipIfOlderDate() const;
    void setSkipIfOlderDate(int value);
    int SkipIfOlderVersion() const;
    void setSkipIfOlderVersion(int value);
    int Splitting() const;
    void setSplitting(int value);
    // The piece size in kilobytes, as typed.
    QString SplitSize() const;
    void setSplitSize(const QString &value);

    // The piece size in bytes of a size text in kilobytes (rounded half to even); nothing
    // when the text is no number or is negative.
    static std::optional<qint64> SplitPieceSize(const QString &kilobytes);

    void EnableSplitting(bool pEnabled);

    // This page's self-extractor dialog, made on first use and destroyed with the page.
    frmSfx &Sfx();

    // Shows the self-extractor dialog, then gives the host's file name the archive's
    // extension (not in the template editor) and marks the change.
    void cmdSFX_Click();

private:
    void growSwitch();
    void splittingSwitch();
    // A split size typed below the engine's smallest piece says so: pieces of that size are
    // written.
    void splitSizeEntered();

    QComboBox *cmbCompLevel;
    QPushButton *cmdSFX;
    QCheckBox *chkGrowExisting;
    QGroupBox *fraSkipping;
    QCheckBox *chkSkipIfExisting;
    QCheckBox *chkSkipIfNotExisting;
    QCheckBox *chkSkipIfOlderDate;
    QCheckBox *chkSkipIfOlderVersion;
    QGroupBox *fraSplit;
    QCheckBox *chkSplitting;
    QLabel *lblSplitSize;
    QLineEdit *txtSplitSize;
    QLabel *lblK;
    QPointer<frmSfx> m_Sfx;
};
