#pragma once

#include <QProgressBar>
#include <QString>

// A progress bar with a caption drawn over it: the value 0 to 100 and either the
// percentage or the caption as its text.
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

private:
    void showText();

    QString m_caption;
    bool m_showPercent = true;
};
