#pragma once

#include <QPointer>

#include <memory>

class ImageList;
class ListViewHeader;
class QTreeView;

// Shows which column a list view is sorted by, and in which direction, as an arrow
// in that column's header: up for ascending, down for descending, on the active column
// only. One object serves one list view (whose header is a ListViewHeader, and whose
// model tells each column's alignment as its header's text alignment); it owns the two
// arrow pictures and lends them to the header.
class cLVHeaderSortIcons
{
public:
    cLVHeaderSortIcons();
    ~cLVHeaderSortIcons();
    cLVHeaderSortIcons(const cLVHeaderSortIcons &) = delete;
    cLVHeaderSortIcons &operator=(const cLVHeaderSortIcons &) = delete;

    // The bound list view, or none.
    QTreeView *ListView() const;
    // Binds the list view and finds its header.
    void setListView(QTreeView *lv);

    // Puts the arrow on header item iActiveColumn (0-based, creation order): up when
    // iSortOrder is 0, down otherwise; every other item shows its text alone. The arrow
    // stands right of the text, or left of it in a right-aligned column. False, changing
    // nothing, without a list view, a header or the pictures.
    bool SetHeaderIcons(int iActiveColumn, int iSortOrder);

    // The pictures a header draws from, or none.
    static ImageList *Header_GetImageList(const ListViewHeader *hWnd);

private:
    static ListViewHeader *ListView_GetHeader(const QTreeView *lv);
    static ImageList *Header_SetImageList(ListViewHeader *hWnd, ImageList *himl);

    QPointer<QTreeView> m_ListView;
    std::unique_ptr<ImageList> m_himl;
    QPointer<ListViewHeader> m_hwndHdr;
};
