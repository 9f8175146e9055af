#pragma once

#include "program/settings/optionpageshell.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;

// The option page "Spanning Options": whether the zip engine goes on to a further disk
// when the target disk is full (only on removable media, always, never) and which extra
// information each entry carries. Section "SpanningOptions" of a configuration file.
class SpanningOptions : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(bool SpanRemovable READ SpanRemovable WRITE setSpanRemovable)
    Q_PROPERTY(bool SpanAlways READ SpanAlways WRITE setSpanAlways)
    Q_PROPERTY(bool SpanNever READ SpanNever WRITE setSpanNever)
    Q_PROPERTY(int ExtraExtTimeStamp READ ExtraExtTimeStamp WRITE setExtraExtTimeStamp)
    Q_PROPERTY(int ExtraFileTimes READ ExtraFileTimes WRITE setExtraFileTimes)
    Q_PROPERTY(int ExtraSecurityDsc READ ExtraSecurityDsc WRITE setExtraSecurityDsc)
    Q_PROPERTY(int ExtraUnicode READ ExtraUnicode WRITE setExtraUnicode)

public:
    explicit SpanningOptions(QWidget *parent = nullptr);

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    void SetXZip(ZipEngine &engine) override;
    // The page has no rules.
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // The span choice: true selects the option (clearing the others); false clears it,
    // which leaves none selected when it was the selected one.
    bool SpanRemovable() const;
    void setSpanRemovable(bool value);
    bool SpanAlways() const;
    void setSpanAlways(bool value);
    bool SpanNever() const;
    void setSpanNever(bool value);

    // The extra information: 0 clear, 1 ticked; any other number than 0 ticks.
    int ExtraExtTimeStamp() const;
    void setExtraExtTimeStamp(int value);
    int ExtraFileTimes() const;
    void setExtraFileTimes(int value);
    int ExtraSecurityDsc() const;
    void setExtraSecurityDsc(int value);
    int ExtraUnicode() const;
    void setExtraUnicode(int value);

    // Enables or disables the span choice.
    void EnableSpanning(bool pEnabled);

private:
    static void setOption(QRadioButton *option, bool value);

    QGroupBox *fraDiskSpanning;
    QRadioButton *optRemovableDrives;
    QRadioButton *optAlways;
    QRadioButton *optNever;
    QCheckBox *chkExtraExtTimeStamp;
    QCheckBox *chkExtraFileTimes;
    QCheckBox *chkExtraUnicode;
    QCheckBox *chkExtraSecurityDsc;
};
