#pragma once

#include "program/ui/changemarking.h"

#include <QDialog>

#include <optional>

class ctxBrenlow;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The template editor: one template file's description and the settings of the option
// pages, a shortcut bar choosing the page shown right of it, and Help, Save and Cancel.
// Each opening loads a fresh window, which unloads when it closes. While it is loaded the
// changed flag stands for its edits: the main window's value is set aside and put back.
class frmTemplate : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(short CurOption MEMBER CurOption)

public:
    explicit frmTemplate(QWidget *parent = nullptr);
    ~frmTemplate() override;

    // Makes the program open templates in this window.
    static void install();

    // Loads the template file sName (a full path; it need not exist) and shows the editor
    // modally, owned by the template list (loaded, not shown, when it is not loaded) and
    // opened from its New button (bNew) or its Edit button; returns when it has closed.
    void ShowTemplate(const QString &sName, bool bNew);

    // Sets up the information tips of the editor and of its pages.
    void CallSetupInfoTips();
    // A page that failed a check asking for the focus: its bar item is selected, which
    // brings the page forward.
    Q_INVOKABLE void DoOptionButtonClick(int Index);

    // Shows the page whose tag is the selected bar item's, right of the bar and as tall.
    void ListBar_SelItemChange();
    void cmdHelp_Click();
    void cmdSave_Click();
    void cmdExit_Click();

    // Opened for a new template; the template file's full path.
    bool m_bNew = false;
    QString m_sName;
    // The number of the page shown.
    short CurOption = 0;
    // The inner size the window was loaded with, in twips: the smallest it can be made.
    int MinWidth = 0;
    int MinHeight = 0;

    QLabel *lblDescription;
    QPlainTextEdit *txtDescription;
    ctxBrenlow *ListBar;
    QPushButton *cmdHelp;
    QPushButton *cmdSave;
    QPushButton *cmdExit;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Form_Load();
    void Form_Resize();
    void Form_Unload();
    // Unloads the window towards the template list's button it was opened from.
    void unloadWindow();
    QWidget *listButton() const;

    bool m_TipsSetUp = false;
    bool m_unloaded = false;
    std::optional<modCommon::ChangedFlagSetAside> m_changedAside;
};
