#pragma once

#include "listbox/dunmarglobal.h"
#include "platform/ole/olecolor.h"
#include "platform/ole/olefont.h"
#include "platform/ole/olepicture.h"

#include <QMetaObject>
#include <QVariant>
#include <QWidget>

class InnerListBox;
class MLItemDelegate;
class PropertyBag;
class QListWidgetItem;

// A vertical list whose items are multi-line texts with a picture, drawn by the
// control itself. Each item carries a 32-bit value for the caller, its picture and the
// picture it shows while selected.
//
// The control is made for run time (the list starts empty) or for a designer, which
// shows one preview item with the control's name (objectName). The container's ambient
// properties are the parent's: its layout direction (right to left) and its font.
// Unexpected errors are reported through the error object and reach the caller as
// ComponentError::AlreadyReported; the errors a caller expects (InvalidIndex,
// DesignTimeOnly) are raised to the caller directly.
class DUNMAR_EXPORT MLListBox : public QWidget
{
    Q_OBJECT

public:
    // Error numbers: an index that names no item (or an insertion the list refuses),
    // and a design-time property set at run time.
    static constexpr long InvalidIndex = 381;
    static constexpr long DesignTimeOnly = 382;

    // Horizontal alignment of item texts.
    enum AlignmentConstants : qint32 { LeftJustify = 0, RightJustify = 1, Center = 2 };

    // Property defaults.
    static constexpr OleColor DefaultBackColor = 0x80000005;
    static constexpr OleColor DefaultForeColor = 0x80000008;

    enum class Mode { Run, Design };

    explicit MLListBox(QWidget *parent = nullptr, Mode mode = Mode::Run);
    ~MLListBox() override;

    // Items.
    // Appends the text, or inserts it at Index (a number, or text that spells one;
    // -1 appends); returns the new item's index.
    short AddItem(const QString &Text, const QVariant &Index = QVariant(), const OlePicture &Image = OlePicture(),
                  const OlePicture &SelectedImage = OlePicture());
    qint32 ItemData(short Index) const;
    void setItemData(short Index, qint32 value);
    QString List(short Index) const;
    // Replaces the text of the item at Index, which keeps its value and pictures; Index
    // equal to ListCount appends an item without a record.
    void setList(short Index, const QString &Text);
    int ListCount() const;
    // The selected index as decimal text, "-1" when none is selected.
    QString ListIndex() const;
    // Selects the item whose index the text spells (-1 selects none). Raises no Click.
    void setListIndex(const QString &sIndex);
    void setListIndex(int index);
    OlePicture Picture(int Index) const;
    void setPicture(int Index, const OlePicture &picture);
    // The selected picture, or the picture when the item has none of its own.
    OlePicture SelectedPicture(int Index) const;
    void setSelectedPicture(int Index, const OlePicture &picture);
    void RemoveItem(int Index);
    void ClearList();
    qint32 ItemHeight(short Index) const;
    void setItemHeight(short Index, qint32 New_Height);

    // Properties.
    OleColor BackColor() const { return m_BackColor; }
    void setBackColor(OleColor color);
    // The font object itself: changes made to it show in the list at once.
    OleFontPtr Font() const { return m_Font; }
    void setFont(const OleFontPtr &font);
    using QWidget::setFont;
    OleColor ForeColor() const { return m_ForeColor; }
    void setForeColor(OleColor color);
    // The inner list, which holds the keyboard focus for the control.
    QWidget *hwnd() const;
    qint32 Alignment() const { return m_Alignment; }
    void setAlignment(qint32 alignment);
    bool WordWrap() const { return m_WordWrap; }
    void setWordWrap(bool wordWrap);
    qint32 Padding() const { return m_Padding; }
    void setPadding(qint32 padding);
    bool ShowBar() const { return m_ShowBar; }
    void setShowBar(bool showBar);

    void Refresh();

    // Persistence through the container's property bag.
    void InitProperties();
    void ReadProperties(const PropertyBag &PropBag);
    void WriteProperties(PropertyBag &PropBag) const;

signals:
    // The user changed the selection (never raised for a selection made from code).
    void Click();
    void DblClick();
    // Key codes and shift states as ControlInput gives them; set the code to 0 to
    // swallow the key, or change it to make the list act on another key.
    void KeyDown(short &KeyCode, short &Shift);
    void KeyPress(short &KeyAscii);
    void KeyUp(short &KeyCode, short &Shift);
    void Scroll();
    void RButtonUp();
    // A persisted property changed (so a designer marks its window changed).
    void PropertyChanged(const QString &propertyName);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool userMode() const { return m_Mode == Mode::Run; }
    OleFontPtr ambientFont() const;
    void setDefaults();
    void pvCreateListBox();
    void applyFont(const OleFontPtr &font);
    void applyBackColor();
    void m_Font_FontChanged();
    void pvCollapseAndRestore();
    void requireDesignMode(const char *property) const;
    // The item at the index; InvalidIndex when there is none.
    QListWidgetItem &itemAt(int index) const;
    // The height of the item measured anew and kept with it.
    void measure(QListWidgetItem &item, bool withPicture);
    [[noreturn]] void raiseUnexpected(const char *procedure, long number, const QString &description,
                                      const QStringList &parameters) const;
    // Overflow or Type mismatch for an argument that did not convert.
    [[noreturn]] void raiseConversionError(const char *procedure, bool overflow, const QStringList &parameters) const;

    const Mode m_Mode;
    InnerListBox *m_LB = nullptr;
    MLItemDelegate *m_Delegate = nullptr;
    QMetaObject::Connection m_FontConnection;
    OleColor m_BackColor = DefaultBackColor;
    OleFontPtr m_Font;
    OleColor m_ForeColor = DefaultForeColor;
    qint32 m_Alignment = LeftJustify;
    bool m_WordWrap = true;
    qint32 m_Padding = 0;
    bool m_ShowBar = true;
};
