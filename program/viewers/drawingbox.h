#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QString>

// A picture box with persistent drawing: what is drawn goes into the box's own image
// (its inner area, inside the sunken border) and is painted from there. Drawing works in
// twips from the inner area's top-left corner, with a drawing position (CurrentX,
// CurrentY) that lines and texts move on. A grid can lie above the drawing: its lines
// combine with what is below by AND at paint time.
class DrawingBox : public QFrame
{
    Q_OBJECT

public:
    explicit DrawingBox(QWidget *parent = nullptr);

    // The drawing position in twips.
    double CurrentX = 0;
    double CurrentY = 0;

    // The persistent image, as large as the inner area.
    const QImage &image() { return canvas(); }
    // Background and text colours; the background fills the image anew.
    void setColours(const QColor &background, const QColor &text);

    // A box from one corner to the opposite one, filled and outlined in the colour; the
    // drawing position ends at the second corner.
    void fillBox(double x1, double y1, double x2, double y2, const QColor &colour);
    // A line; the drawing position ends at its end point.
    void line(double x1, double y1, double x2, double y2, const QColor &colour);
    // Writes the text at the drawing position, then ends the line: the position goes to
    // x 0, one text line lower. A line break inside the text starts a new line at x 0.
    void print(const QString &text);

    // The text's height and width in the box's font, in twips.
    double textHeight(const QString &text) const;
    double textWidth(const QString &text) const;
    // What the texts printed since the image was last filled cover, in pixels of the inner
    // area (reaching past its edges where a text does); empty when nothing is printed.
    QRect printedArea() const { return m_printed; }

    // Grid lines above the drawing, every `step` twips across and down, in the colour.
    void setGrid(int step, int count, const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void printLine(const QString &text);
    QImage &canvas();

    QImage m_image;
    QRect m_printed;
    QColor m_background = Qt::white;
    QColor m_text = Qt::black;
    int m_gridStep = 0;
    int m_gridCount = 0;
    QColor m_gridColour;
};
