/*
 * Builds the small tree on disk, binds the view to the list and turns relative names into nodes,
 * clicks and rows for the tests. The constructor expands the folders above the temporary one and
 * then loads its root, so a test starts with the first level in place.
 */
#include "tests/platform/controls/folderviewfixture.h"

#include "tests/testmain/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // ASSERT macros return from the function, which is why the helpers using them are void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// root reads dir, so dir has to be declared before it. The canonical path holds no symbolic links.
FolderViewTest::FolderViewTest() : root(QFileInfo(dir.path()).canonicalFilePath())
{
    writeFile(path("a/notes.txt"));
    writeFile(path("a/sub1/deep.txt"));
    QDir().mkpath(path("a/sub2"));
    QDir().mkpath(path("b"));
    QDir().mkpath(path(".config"));
    writeFile(path("Makefile"));
    writeFile(path("readme.txt"));
    view.setReqListView(&list);
    view.resize(500, 900);
    view.show();
    // The folders above the temporary tree, so that its nodes can be shown.
    QStringList above;
    // Prepending puts the outermost folder first, so a parent is expanded before its child; "/"
    // itself is left out.
    for (QString folder = QFileInfo(root).path(); folder != u"/"; folder = QFileInfo(folder).path())
        above.prepend(folder);
    for (const QString &folder : above)
        view.TreeView()->expand(view.nodeOf(folder));
    open({});
}

QString FolderViewTest::path(const QString &relative) const
{
    return relative.isEmpty() ? root : root + u'/' + relative;
}

void FolderViewTest::open(const QString &relative)
{
    const QString folder = path(relative);
    // Expanding a loaded folder again might bring no new signal, and the wait would run to its
    // limit.
    if (m_opened.contains(folder))
        return;
    m_opened.insert(folder);
    // Listens before the expanding starts, so a quick load is not missed.
    QSignalSpy loaded(&view, &FolderView::directoryLoaded);
    const QModelIndex index = view.nodeOf(folder);
    ASSERT_TRUE(index.isValid()) << folder.toStdString();
    view.TreeView()->expand(index);
    const bool done = QTest::qWaitFor([&] {
        for (const auto &arguments : loaded) {
            if (arguments.at(0).toString() == folder)
                return true;
        }
        return false;
    }, TestEnvironment::HangGuardMilliseconds);
    ASSERT_TRUE(done) << "not loaded: " << folder.toStdString();
}

QModelIndex FolderViewTest::node(const QString &relative) const
{
    return view.nodeOf(path(relative));
}

bool FolderViewTest::ticked(const QString &relative) const
{
    // An invalid index yields no data, so a node that is not there also counts as unticked.
    return node(relative).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool FolderViewTest::shown(const QString &relative) const
{
    return node(relative).isValid();
}

void FolderViewTest::clickCheck(const QString &relative)
{
    QTreeView *tree = view.TreeView();
    const QModelIndex index = node(relative);
    ASSERT_TRUE(index.isValid());
    // Clicks land in the viewport, so the row has to be in sight first.
    tree->scrollTo(index);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualRect(index);
    // The style places the check box according to these features.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
        | QStyleOptionViewItem::HasDecoration;
    const QRect check = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, check.center());
}

QStringList FolderViewTest::rows() const
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts << list.item(row)->text();
    return texts;
}

void FolderViewTest::selectRow(int row)
{
    list.setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}
