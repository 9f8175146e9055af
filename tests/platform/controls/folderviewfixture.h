#pragma once

#include "platform/controls/folderview.h"

#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A folder view bound to a list widget over a small temporary tree:
//   a/ (notes.txt, sub1/ (deep.txt), sub2/), b/, .config/, Makefile, readme.txt
class FolderViewTest : public ::testing::Test
{
protected:
    FolderViewTest();

    QString path(const QString &relative) const;
    // Opens the folder in the tree and waits until the file system has read it.
    void open(const QString &relative);
    QModelIndex node(const QString &relative) const;
    bool ticked(const QString &relative) const;
    bool shown(const QString &relative) const;
    // Clicks the node's check box as a user does.
    void clickCheck(const QString &relative);
    QStringList rows() const;
    void selectRow(int row);

    QTemporaryDir dir;
    QString root;
    QListWidget list;
    FolderView view;

private:
    QSet<QString> m_opened;
};

// Writes a small file (and the folders above it).
void writeFile(const QString &path);
