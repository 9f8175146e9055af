#pragma once

#include "platform/profile/inifile.h"
#include "program/store/optionpage.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;

// What the configuration option pages share: controls placed at their design places
// (twips) and laid out again in proportion when the page is resized, information tips,
// the pattern of validation, bringing the page to the front of its host, and change
// marking.
class OptionPageShell : public OptionPage
{
    Q_OBJECT

public:
    // The page's width and height at the previous layout, in twips; 0 until the first.
    int PrevResizeX = 0;
    int PrevResizeY = 0;
    // The page's information tips have been installed once.
    bool bTipsSetUp = false;

    void CallSetupInfoTips() override;

protected:
    // Which measures of a control stay as designed when the page is laid out again.
    enum Keep : int { KeepNone = 0, KeepWidth = 1, KeepHeight = 2, KeepBoth = KeepWidth | KeepHeight };

    // A page named name (its section and the name its host finds it by) whose design
    // size is given in twips.
    OptionPageShell(const QString &name, const QSize &designTwips, QWidget *parent);

    // Names control, places it in its container at a design place in twips and records
    // it for the re-layout; returns it.
    template<class Control>
    Control *place(Control *control, const QString &name, const QRect &twips, int keep)
    {
        placeControl(control, name, twips, keep);
        return control;
    }
    // The page's picture and its title label (Label9 of the index given; a page whose
    // heading is no array member gives -1), which scale in both directions.
    void placeHeading(const QString &title, int labelIndex, const QRect &imageTwips, const QRect &labelTwips,
                      const QPixmap &icon);

    // A check box that switches frame on and off, kept at the start of the frame's
    // caption at every layout.
    void switchOnCaption(QCheckBox *box, QGroupBox *frame);
    // Controls that read as one line, left to right (a caption, a field, its unit): at
    // every layout each starts after the text of the one before it, so no field covers
    // a caption whatever the font.
    void keepInLine(const QList<QWidget *> &controls);

    // Ends the construction: gives the controls their tip numbers and records the
    // design size as the first layout.
    void finishConstruction();

    void resizeEvent(QResizeEvent *event) override;
    // The re-layout: the first records the page's size and its controls' places, every
    // later one places each control in proportion to those (never beyond them: a page
    // larger than its design keeps the design), keeping the measures its kind keeps.
    void ResizeControls();

    // Validation: fields are given the ordinary back colour first; a failing rule paints
    // its fields, brings the page to the front and focuses the field (SetFocus), and
    // shows its message over the host (ShowMessage).
    static void paintValid(QWidget &field);
    void failRule(const QList<QWidget *> &fields, QWidget *focus, const QString &message, bool ShowMessage,
                  bool SetFocus, int pageNumber, int wizardStep);
    // Brings the page to the front of its host: the main window shows its Options tab
    // and the page, the template editor is told the page number, the wizard shows the
    // page's step. Other hosts, and hosts without these members, do nothing.
    void DoSetFocus(int pageNumber, int wizardStep);

    // Marks the open configuration changed after an edit on this page.
    void markChanged();

    // The configuration file, read once; nothing when the path names no regular file.
    static std::optional<IniFile> readConfiguration(const QString &pZVBFile);
    // A stored check box: a number (text that is no number reads 0), 0 clear and any
    // other ticked; gives 0 or 1.
    static int readFlag(const IniFile &file, const QString &section, const QString &key);

private:
    struct Placed
    {
        QWidget *control;
        int keep;
        QRect recorded; // pixels, at the first layout
    };

    void placeControl(QWidget *control, const QString &name, const QRect &twips, int keep);
    void placeSwitches();

    QList<Placed> m_placed;
    QList<std::pair<QCheckBox *, QGroupBox *>> m_switches;
    QList<QList<QWidget *>> m_lines;
    QSize m_recordedSize; // pixels, at the first layout
};
