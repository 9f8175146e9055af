#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

// The tip of the day: one hint at a time from Tips.txt beside the program, starting at a
// random one, with steps forwards and backwards and the switch that shows it at start-up.
class frmTipofDay : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool NoShow MEMBER NoShow)

public:
    // A number in [0, 1).
    using RandomSource = std::function<double()>;

    explicit frmTipofDay(QWidget *parent = nullptr);
    ~frmTipofDay() override;

    // Makes the program load this window for the name "frmTipofDay".
    static void install();

    // The start-up switch was 0 when the window was loaded.
    bool NoShow = false;

    // Loads the tips of the file (one a line; lines end at CR LF, CR or LF) and shows a
    // random one. False, changing nothing, for an empty path or one that names no file.
    bool LoadTips(const QString &sFile);
    // Shows tip CurrentTip and its position; nothing without tips.
    void DisplayCurrentTip();
    // Next (index 0) or previous (index 1) tip.
    void cmdNextTip_Click(int Index);
    // Unloads the window.
    void cmdOK_Click();

    QStringList Tips;
    int CurrentTip = 0;

    QFrame *Picture1;
    QLabel *Label1;
    QFrame *Line1;
    QLabel *lblTipCount;
    QLabel *lblTipText;
    QCheckBox *chkLoadTipsAtStartup;
    QPushButton *cmdNextTip[2];
    QPushButton *cmdOK;

protected:
    // Every way of closing (the Close button, the close box, Escape) comes here: the
    // closing animation towards the main window while the window is on show.
    void reject() override;

private:
    void Form_Load();

    // The random source of a window being loaded: a generator seeded from the clock. It
    // stands alone (tipofdayrandom.cpp, see pendrel_stand_alone) so that a test binary can
    // link a source of its own in its place.
    static RandomSource newRandomSource();

    RandomSource m_random;
};
