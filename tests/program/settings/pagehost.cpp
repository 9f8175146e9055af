/*
 * Builds the parent widgets, config files and dialog hooks that settings tests run on, and reads
 * saved files back through Python's configparser, a reader independent of IniFile. A saved
 * document goes from the caller's callback to disk, through a Python process, and returns as
 * key=value lines grouped by section.
 */
#include "tests/program/settings/pagehost.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include "platform/dialogs/dialogrunner.h"
#include "program/settings/fileoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/spanningoptions.h"
#include "program/store/runstate.h"
#include "program/ui/changemarking.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTabWidget>
#include <gtest/gtest.h>

PageHost::PageHost(const QString &name)
{
    // Name and tabs are set before the pages are built, so a page constructor that looks at its
    // parent already finds them.
    setObjectName(name);
    if (name == u"frmMain") {
        SSTab1 = new QTabWidget(this);
        SSTab1->setObjectName(QStringLiteral("SSTab1"));
        for (const char *tab : {"From", "To", "When", "Options"})
            SSTab1->addTab(new QWidget, QString::fromLatin1(tab));
    }
    file = new FileOptions(this);
    filter = new FilterOptions(this);
    spanning = new SpanningOptions(this);
}

BareHost::BareHost(const QString &name)
{
    setObjectName(name);
    file = new FileOptions(this);
}

// The hooks are global and capture this, so keep one Recorder alive at a time; a second would
// replace the first one's hooks and clear them when it goes.
Recorder::Recorder()
{
    RunState::OverrideChanged = false;
    RunState::ConfigChanged = false;
    TestDialogRunner::setHandler([this](QDialog &dialog) {
        // The cast is unchecked: each dialog shown meanwhile must be a QMessageBox with an Ok
        // button.
        auto &box = static_cast<QMessageBox &>(dialog);
        messages << box.text();
        box.button(QMessageBox::Ok)->click();
        return box.result();
    });
    modCommon::setConfigurationCheck([this](QWidget *, bool, bool) {
        ++marks;
        return false;
    });
}

Recorder::~Recorder()
{
    TestDialogRunner::setHandler({});
    modCommon::setConfigurationCheck({});
    RunState::ConfigChanged = false;
}

// m_path is built from m_dir, so m_dir has to be declared first in the class.
ConfigFile::ConfigFile(const QString &text)
    : m_path(m_dir.filePath(QStringLiteral("config.zvb")))
{
    write(text);
}

void ConfigFile::write(const QString &text) const
{
    QFile file(m_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

QStringList savedByConfigParser(const std::function<void(IniFile &)> &save, const QString &section,
                                const QString &path)
{
    IniFile document;
    save(document);
    EXPECT_TRUE(document.save(path));
    return readByConfigParser(path, section);
}

QStringList readByConfigParser(const QString &path, const QString &section)
{
    return readByConfigParser(path, QStringList{section}).value(section);
}

// Setting optionxform to str keeps the case of keys, and interpolation=None leaves % signs in
// values alone. A missing section raises KeyError in the script, which shows up here as a nonzero
// exit code.
QMap<QString, QStringList> readByConfigParser(const QString &path, const QStringList &sections)
{
    // One line per key: the section's index in the list, a tab, "key=value".
    const char *script = "import configparser, sys\n"
                         "c = configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform = str\n"
                         "c.read(sys.argv[1], encoding='utf-8')\n"
                         "for i, s in enumerate(sys.argv[2:]):\n"
                         "    for k, v in c[s].items():\n"
                         "        print(str(i) + '\\t' + k + '=' + v)\n";
    QProcess python;
    python.start(TestEnvironment::python(), QStringList{QStringLiteral("-c"), QString::fromLatin1(script), path} + sections);
    EXPECT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QMap<QString, QStringList> read;
    for (const QString &line : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        // Splits at the first tab only, so tabs in a value survive: "1\tA=x" adds "A=x" under
        // sections[1].
        const qsizetype tab = line.indexOf(u'\t');
        read[sections.value(line.left(tab).toInt())] << line.mid(tab + 1);
    }
    return read;
}
