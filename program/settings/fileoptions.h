#pragma once

#include "program/settings/optionpageshell.h"

#include <QStringList>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QToolButton;

// The option page "File Options": include and exclude patterns for files (handed to the
// zip engine as its masks) and for folders (asked by the run through IsIncluded and
// IsExcluded), and the flags "Skip locked files", "Reset archived" and "Include volume
// name". Section "FileOptions" of a configuration file.
class FileOptions : public OptionPageShell
{
    Q_OBJECT
    Q_PROPERTY(int SkipOpenFiles READ SkipOpenFiles WRITE setSkipOpenFiles)
    Q_PROPERTY(int ResetArchived READ ResetArchived WRITE setResetArchived)
    Q_PROPERTY(int IncludeVolumeName READ IncludeVolumeName WRITE setIncludeVolumeName)
    Q_PROPERTY(int IncludeList READ IncludeList WRITE setIncludeList)
    Q_PROPERTY(int ExcludeList READ ExcludeList WRITE setExcludeList)
    Q_PROPERTY(QString IncludeListText READ IncludeListText WRITE setIncludeListText)
    Q_PROPERTY(QString ExcludeListText READ ExcludeListText WRITE setExcludeListText)

public:
    // The character between the entries of a saved list and of the engine's masks.
    static constexpr QChar ListSeparator = u'|';

    explicit FileOptions(QWidget *parent = nullptr);

    void LoadSettings(const QString &pZVBFile) override;
    void SaveSettings(IniFile &document) override;
    void SetXZip(ZipEngine &engine) override;
    bool Validate(bool ShowMessage, bool SetFocus) override;

    // Check boxes: 0 clear, 1 ticked; setting any other number than 0 ticks. A change
    // runs the box's own handling, as a click would.
    int SkipOpenFiles() const;
    void setSkipOpenFiles(int value);
    int ResetArchived() const;
    void setResetArchived(int value);
    int IncludeVolumeName() const;
    void setIncludeVolumeName(int value);
    int IncludeList() const;
    void setIncludeList(int value);
    int ExcludeList() const;
    void setExcludeList(int value);

    // The file patterns joined by "|". Setting one replaces the list by the parts of the
    // text; it raises no event and marks nothing.
    QString IncludeListText() const;
    void setIncludeListText(const QString &value);
    QString ExcludeListText() const;
    void setExcludeListText(const QString &value);

    // Whether the lower-cased name matches one of the include (exclude) folder patterns,
    // lower-cased, over the whole name; false for an empty list. The switches are the
    // caller's to test.
    Q_INVOKABLE bool IsIncluded(const QString &sFilename) const;
    Q_INVOKABLE bool IsExcluded(const QString &sFilename) const;

    // The parts of a saved list: nothing for the empty text, and every "|" ends an
    // entry. The entries of a list joined for saving: "|" before every entry but an
    // entry that would come first.
    static QStringList splitList(const QString &text);
    static QString joinList(const QStringList &entries);

signals:
    // The include side changed: its switch, its lists, or a load.
    void IncludeListChanged();

private:
    // The controls of one side (include or exclude).
    struct Side
    {
        QFrame *frame = nullptr;
        QGroupBox *filesFrame = nullptr;
        QGroupBox *foldersFrame = nullptr;
        QLineEdit *fileBox = nullptr;
        QLineEdit *folderBox = nullptr;
        QListWidget *fileList = nullptr;
        QListWidget *folderList = nullptr;
        QToolButton *addFile = nullptr;
        QToolButton *removeFile = nullptr;
        QToolButton *addFolder = nullptr;
        QToolButton *removeFolder = nullptr;
    };

    void buildSide(Side &side, bool include);
    void connectSide(Side &side, bool include);
    void enableSide(const Side &side, bool enabled);
    void addEntries(QLineEdit *box, QListWidget *list);
    static QStringList entries(const QListWidget *list);
    static void fillList(QListWidget *list, const QString &text);
    static bool matchesAny(const QListWidget *list, const QString &sFilename);
    static void appendMasks(const QListWidget *list, QString &masks);

    QCheckBox *chkSkipOpenFiles;
    QCheckBox *chkIncludeVolumeName;
    QCheckBox *chkResetArchived;
    QCheckBox *chkIncludeList;
    QCheckBox *chkExcludeList;
    Side m_include;
    Side m_exclude;
};
