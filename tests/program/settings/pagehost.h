#pragma once

#include "platform/profile/inifile.h"

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

class FileOptions;
class FilterOptions;
class QTabWidget;
class SpanningOptions;

// The page's control of that name and kind.
template<class Control>
Control *child(const QWidget *page, const char *name)
{
    auto *control = page->findChild<Control *>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// A host window of our own named like one of the program's hosts ("frmMain",
// "frmWizard", "frmTemplate", or any other name), carrying the three pages and the
// members the pages call by name; every call is recorded.
class PageHost : public QWidget
{
    Q_OBJECT

public:
    explicit PageHost(const QString &name);

    Q_INVOKABLE void ShowOptions(int n) { calls << QStringLiteral("ShowOptions(%1)").arg(n); }
    Q_INVOKABLE void DoOptionButtonClick(int n) { calls << QStringLiteral("DoOptionButtonClick(%1)").arg(n); }
    Q_INVOKABLE void SetStep(int step, int direction)
    {
        calls << QStringLiteral("SetStep(%1, %2)").arg(step).arg(direction);
    }

    QStringList calls;
    QTabWidget *SSTab1 = nullptr;
    FileOptions *file;
    FilterOptions *filter;
    SpanningOptions *spanning;
};

// A host with the same name but none of the members.
class BareHost : public QWidget
{
public:
    explicit BareHost(const QString &name);
    FileOptions *file;
};

// Answers every message box with OK and records its text; counts the marks of change
// (the configuration check that change marking runs) while it lives.
class Recorder
{
public:
    Recorder();
    ~Recorder();
    QStringList messages;
    int marks = 0;
};

// A configuration file in a temporary folder.
class ConfigFile
{
public:
    explicit ConfigFile(const QString &text = {});
    QString path() const { return m_path; }
    void write(const QString &text) const;
    QString missing() const { return m_dir.filePath(QStringLiteral("missing.zvb")); }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// A file's section as Python's configparser reads it (interpolation off, key case
// kept): "key=value" lines of the section, in file order.
QStringList readByConfigParser(const QString &path, const QString &section);
// The same for several sections at once, by section name.
QMap<QString, QStringList> readByConfigParser(const QString &path, const QStringList &sections);
// Saves one page into a fresh file and reads the section back the same way.
QStringList savedByConfigParser(const std::function<void(IniFile &)> &save, const QString &section,
                                const QString &path);
