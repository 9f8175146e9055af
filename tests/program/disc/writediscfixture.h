#pragma once

#include "platform/dialogs/dialogrunner.h"
#include "platform/disc/discdrive.h"
#include "platform/disc/discengine.h"
#include "program/disc/frmwritedisc.h"
#include "program/ui/listview.h"
#include "program/ui/statusbar.h"
#include "tests/platform/disc/discrun.h"
#include "tests/testmain/qtprinters.h"
#include "tests/testmain/testdialogrunner.h"
#include "tests/testmain/testenvironment.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

// A blank pseudo-drive offered as the writer, a stand-in main window with its
// configuration list, and message boxes answered from a queue (OK when it is empty) and
// recorded as "caption: text".
class WriteDiscTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // For a look by hand with isoinfo or xorriso: the test's folder stays and is named.
        if (qEnvironmentVariableIsSet("PENDREL_KEEP_DISCS")) {
            m_dir.setAutoRemove(false);
            std::cerr << "disc folder: " << m_dir.path().toStdString() << '\n';
        }
        m_disc = path(QStringLiteral("disc.iso"));
        writeFile(m_disc, QByteArray());
        DiscDevices::setPseudoDrives({m_disc});
        main.setObjectName(QStringLiteral("frmMain"));
        configurations = new ListView(&main);
        configurations->setObjectName(QStringLiteral("lvConfig"));
        configurations->addColumn(QStringLiteral("Name"));
        TestDialogRunner::setHandler([this](QDialog &dialog) {
            if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
                boxes << box->windowTitle() + QStringLiteral(": ") + box->text();
                return answers.isEmpty() ? int(QMessageBox::Ok) : int(answers.takeFirst());
            }
            return other ? other(dialog) : int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        delete window;
        TestDialogRunner::setHandler({});
        DiscDevices::setPseudoDrives({});
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    static void writeFile(const QString &file, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(data);
    }

    static QByteArray readFile(const QString &file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Opens the window with the pseudo-drive selected.
    void open()
    {
        window = new frmWriteDisc;
        const QString identity = QFileInfo(m_disc).canonicalFilePath();
        for (int row = 0; row < window->cboDevices->count(); ++row) {
            if (window->cboDevices->itemText(row).startsWith(identity + QStringLiteral(": "))) {
                window->cboDevices->setCurrentIndex(row);
                window->cboDevices_Click();
            }
        }
        ASSERT_NE(window->mintCurrentDrive, -1);
    }

    // Every key of the folder tree, sorted.
    QStringList treeKeys() const
    {
        QStringList keys;
        const std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
            keys << frmWriteDisc::nodeKey(item);
            for (int child = 0; child < item->childCount(); ++child)
                walk(item->child(child));
        };
        for (int top = 0; top < window->tvwDirectories->topLevelItemCount(); ++top)
            walk(window->tvwDirectories->topLevelItem(top));
        keys.sort();
        return keys;
    }

    void selectNode(const QString &key)
    {
        QTreeWidgetItem *item = window->node(key);
        ASSERT_TRUE(item) << key.toStdString();
        window->tvwDirectories->setCurrentItem(item);
        window->LoadFileList(key);
    }

    // The texts of the list's rows, cells joined by " | ".
    QStringList listRows() const
    {
        QStringList rows;
        for (int row = 0; row < window->lvwImageFiles->rowCount(); ++row)
            rows << QStringList{window->lvwImageFiles->cellText(row, 0), window->lvwImageFiles->cellText(row, 1),
                                window->lvwImageFiles->cellText(row, 2)}
                        .join(QStringLiteral(" | "));
        rows.sort();
        return rows;
    }

    // Waits until a box with that text has been answered.
    bool waitForBox(const QString &text, int milliseconds = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!boxes.join(u'\n').contains(text) && timer.elapsed() < milliseconds)
            QTest::qWait(20);
        return boxes.join(u'\n').contains(text);
    }

    QString toc() const { return discToc(m_disc); }
    // The disc's last session extracted into a new folder.
    QString extract() { return extractDisc(m_disc, path(QStringLiteral("out%1").arg(++m_extracts))); }

    QTemporaryDir m_dir;
    QString m_disc;
    int m_extracts = 0;
    QWidget main;
    ListView *configurations = nullptr;
    QPointer<frmWriteDisc> window;
    QStringList boxes;
    QList<int> answers;
    // Answers the dialogs that are no message boxes.
    std::function<int(QDialog &)> other;
};
