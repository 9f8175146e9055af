#pragma once

#include "program/ui/designcontrol.h"
#include "program/ui/formattedlabeltext.h"

#include <QImage>
#include <QVariantMap>

// A label whose caption carries formatting tags (see FormattedLabelText). It draws its
// runs line by line from the top-left corner into a picture it keeps until the next
// refresh; optionally it wraps at blanks to its width and takes the height of its text.
// It is never smaller than 150 twips either way.
class FormattedLabel : public DesignControl
{
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Autosize READ Autosize WRITE setAutosize)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(QFont Font READ Font WRITE setFont)

public:
    explicit FormattedLabel(QWidget *parent = nullptr);

    // 32-bit colours: 0x00BBGGRR, or a system colour with the top bit set.
    quint32 BackColor() const { return m_BackColor; }
    void setBackColor(quint32 value);
    quint32 ForeColor() const { return m_ForeColor; }
    void setForeColor(quint32 value);
    QString Caption() const { return m_Caption; }
    // Stores the caption without blanks at either end.
    void setCaption(const QString &value);
    bool Autosize() const { return m_Autosize; }
    void setAutosize(bool value);
    bool WordWrap() const { return m_WordWrap; }
    void setWordWrap(bool value);

    // A newly placed instance: the host's font and the instance's name as caption.
    void InitProperties();
    // The stored properties, by name; values equal to their default are left out.
    // Reading assigns them as stored: no trimming, no change reported, no drawing.
    void ReadProperties(const QVariantMap &bag);
    QVariantMap WriteProperties() const;

    // The runs of the last refresh, in drawing order.
    const QList<rsTextItem> &TextItems() const { return m_TextItems; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Refresh() override;
    void CreateItems();
    void draw();
    quint32 baseColor() const;
    QFont runFont(bool bold, bool italic, bool underline, bool strikethru) const;

    QList<rsTextItem> m_TextItems;
    bool m_Autosize = false;
    QString m_Caption;
    bool m_WordWrap = false;
    quint32 m_BackColor;
    quint32 m_ForeColor;
    QImage m_Picture;
    bool m_InRefresh = false;
};
