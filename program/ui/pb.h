#pragma once

#include <QProgressBar>
#include <QString>

// A progress bar with a caption drawn over it: the value 0 to 100 and either the
// percentage or the caption as its text. A caption wider than the bar is shortened with
// an ellipsis at its end, the whole caption then in the bar's tool tip. The caption reads
// left to right, also in a mirrored layout.
class PB : public QProgressBar
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool ShowPercent READ ShowPercent WRITE setShowPercent)

public:
    explicit PB(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // Shows the percentage (true) or the caption (false) as the bar's text.
    bool ShowPercent() const { return m_showPercent; }
    void setShowPercent(bool showPercent);

    // The text drawn over the bar at its present width.
    QString text() const override;
    // The caption as it is drawn at the bar's present width.
    QString shownCaption() const;

protected:
    bool event(QEvent *event) override;

private:
    void showText();

    QString m_caption;
    bool m_showPercent = true;
};
