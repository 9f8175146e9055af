#pragma once

#include <QDialog>

class ImageList;
class MLListBox;
class QPushButton;

// The template list: the templates of the template folder with their descriptions, and
// commands that make a new template, clone, edit or delete one. The template editor opens
// from its New and Edit buttons and is owned by it; the editor loads it, not shown, when
// another caller opens a template.
class frmTemplateList : public QDialog
{
    Q_OBJECT

public:
    explicit frmTemplateList(QWidget *parent = nullptr);
    ~frmTemplateList() override;

    // Makes the program load this window for the name "frmTemplateList".
    static void install();

    void cmdNew_Click();
    void cmdClone_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void cmdCancel_Click();

    MLListBox *Dunmar;
    ImageList *imlDunmar;
    QPushButton *cmdNew;
    QPushButton *cmdClone;
    QPushButton *cmdEdit;
    QPushButton *cmdDelete;
    QPushButton *cmdCancel;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    // Fills the list afresh from the template folder.
    void Refill();
    // The selected row's template file; empty when no row is selected.
    QString selectedTemplate() const;
    int selectedRow() const;
    void showFailure(const QString &text);

    bool m_filled = false;
};
