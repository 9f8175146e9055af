#pragma once

#include "shortcutbar/pages/bareditor.h"

#include <functional>

// A property page of the shortcut bar: a thin host of one editor, made the first time the
// page is handed a selection and kept for the page's life. Applying the page applies its
// editor; the editor's Changed marks the page changed.
class BRENLOW_EXPORT BarPropertyPage : public QWidget
{
    Q_OBJECT

public:
    // The page's size in twips.
    static constexpr int WidthTwips = 6570;
    static constexpr int HeightTwips = 4560;

    using EditorFactory = std::function<BarEditor *(QWidget *page)>;

    BarPropertyPage(const QString &sCaption, const char *module, EditorFactory createEditor,
                    QWidget *parent = nullptr);

    const QString &Caption() const { return m_sCaption; }
    // The hosted editor; none before the first selection.
    BarEditor *Control() const { return m_oControl; }

    // Whether the page holds edits not applied yet.
    bool Changed() const { return m_bChanged; }
    void setChanged(bool bValue);

    void SelectionChanged(const QList<ctxBrenlow *> &SelectedControls);
    // Writes the edits into the selected bars; nothing before the first selection.
    void ApplyChanges();

signals:
    void ChangedChanged(bool bChanged);

private:
    QString m_sCaption;
    const char *m_module;
    EditorFactory m_createEditor;
    QPointer<BarEditor> m_oControl;
    bool m_bChanged = false;
};

// The bar's four pages, in the order the property sheet shows them.
class BRENLOW_EXPORT pagFormats : public BarPropertyPage
{
    Q_OBJECT
public:
    explicit pagFormats(QWidget *parent = nullptr);
};

class BRENLOW_EXPORT pagGroups : public BarPropertyPage
{
    Q_OBJECT
public:
    explicit pagGroups(QWidget *parent = nullptr);
};

class BRENLOW_EXPORT StandardFont : public BarPropertyPage
{
    Q_OBJECT
public:
    explicit StandardFont(QWidget *parent = nullptr);
};

class BRENLOW_EXPORT StandardColor : public BarPropertyPage
{
    Q_OBJECT
public:
    explicit StandardColor(QWidget *parent = nullptr);
};
