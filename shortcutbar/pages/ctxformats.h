#pragma once

#include "shortcutbar/control/ctxbrenlow.h"
#include "shortcutbar/pages/bareditor.h"

#include <array>
#include <functional>
#include <set>
#include <vector>

class QComboBox;

// The editor of the bar's 18 state formats: pick a format in cboFormat, edit its own
// values (an undefined value is inherited from the parent format). It edits copies of
// the first selected bar's formats; ApplyChanges gives every selected bar the formats
// that were edited.
class BRENLOW_EXPORT ctxFormats : public BarEditor
{
    Q_OBJECT

public:
    explicit ctxFormats(QWidget *parent = nullptr);

    void SelectionChanged(const QList<ctxBrenlow *> &SelectedControls) override;
    void ApplyChanges() override;

private:
    // One edited value: its editor widget and how it is read and written.
    struct Value
    {
        QWidget *editor;
        std::function<qint64(cFormatDef &)> get;
        std::function<void(cFormatDef &, qint64)> set;
        std::function<void(qint64)> show;
    };

    void addChoice(const char *property, const QList<QPair<QString, qint64>> &choices,
                   std::function<qint64(cFormatDef &)> get, std::function<void(cFormatDef &, qint64)> set);
    void addNumber(const char *property, int lMin, int lMax, std::function<qint64(cFormatDef &)> get,
                   std::function<void(cFormatDef &, qint64)> set);
    void addColor(const char *property, std::function<OleColor(cFormatDef &)> get,
                  std::function<void(cFormatDef &, OleColor)> set);
    // Shows the values of the format picked.
    void pvShowFormat();
    // Stores an edited value into the picked format's copy.
    void pvEdited(const Value &value, qint64 lValue);

    QComboBox *cboFormat;
    std::vector<Value> m_values;
    std::array<cFormatDefPtr, ctxBrenlow::FormatCount> m_aFormats;
    std::set<int> m_edited;
    bool m_bShowing = false;
};
