/*
 * Turns a tagged caption into a picture. Refresh drives the steps in a fixed order: CreateItems
 * splits the caption into runs and wraps them if asked, Autosize may then change the height, and
 * draw paints the runs into m_Picture. Changed properties reach Refresh through assign, a new size
 * through resizeEvent, while paintEvent only copies the finished picture.
 */
#include "program/ui/formattedlabel.h"

#include "platform/ole/olecolor.h"
#include "program/ui/designproperties.h"
#include "program/ui/twips.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// 150 twips.
int minimumSide()
{
    return Twips::toPixels(150);
}

// The height of a text's lines: one line more than it has line breaks.
int textHeight(const QString &text, const QFont &font)
{
    // Counts the CR LF pairs that GetTestString writes: two pairs at a font height of 16 give 48.
    return int(text.count(QStringLiteral("\r\n")) + 1) * QFontMetrics(font).height();
}

} // namespace

FormattedLabel::FormattedLabel(QWidget *parent)
    : DesignControl(parent)
    , m_BackColor(OleColors::system(OleColors::ButtonFace))
    , m_ForeColor(OleColors::system(OleColors::WindowText))
{
    setMinimumSize(minimumSide(), minimumSide());
}

void FormattedLabel::setBackColor(quint32 value)
{
    assign(m_BackColor, value, "BackColor");
}

void FormattedLabel::setForeColor(quint32 value)
{
    assign(m_ForeColor, value, "ForeColor");
}

void FormattedLabel::setCaption(const QString &value)
{
    assign(m_Caption, FormattedLabelText::trimBlanks(value), "Caption");
}

void FormattedLabel::setAutosize(bool value)
{
    assign(m_Autosize, value, "Autosize");
}

void FormattedLabel::setWordWrap(bool value)
{
    assign(m_WordWrap, value, "WordWrap");
}

void FormattedLabel::InitProperties()
{
    // Needed because setFont can raise a font change, which would otherwise be reported and start
    // a refresh halfway through the initialisation.
    const ReadingScope reading(*this);
    setFont(DesignProperties::ambientFont(*this));
    m_Caption = objectName();
}

void FormattedLabel::ReadProperties(const QVariantMap &bag)
{
    using DesignProperties::read;
    // Covers the setFont call below; the other members are assigned directly and report nothing
    // anyway.
    const ReadingScope reading(*this);
    m_ForeColor = read<quint32>(bag, QStringLiteral("ForeColor"), OleColors::system(OleColors::WindowText));
    m_BackColor = read<quint32>(bag, QStringLiteral("BackColor"), OleColors::system(OleColors::ButtonFace));
    setFont(read<QFont>(bag, QStringLiteral("Font"), DesignProperties::ambientFont(*this)));
    m_Caption = read<QString>(bag, QStringLiteral("Caption"), objectName());
    m_Autosize = read<bool>(bag, QStringLiteral("Autosize"), false);
    m_WordWrap = read<bool>(bag, QStringLiteral("WordWrap"), false);
}

// Each default here must equal the one in ReadProperties: a value that matches its default is left
// out of the bag and comes back as whatever default the reading supplies.
QVariantMap FormattedLabel::WriteProperties() const
{
    using DesignProperties::write;
    QVariantMap bag;
    write<quint32>(bag, QStringLiteral("ForeColor"), m_ForeColor, OleColors::system(OleColors::WindowText));
    write<quint32>(bag, QStringLiteral("BackColor"), m_BackColor, OleColors::system(OleColors::ButtonFace));
    write<QFont>(bag, QStringLiteral("Font"), font(), DesignProperties::ambientFont(*this));
    write<QString>(bag, QStringLiteral("Caption"), m_Caption, objectName());
    write<bool>(bag, QStringLiteral("Autosize"), m_Autosize, false);
    write<bool>(bag, QStringLiteral("WordWrap"), m_WordWrap, false);
    return bag;
}

// The fore colour with a system colour resolved to its fixed value.
quint32 FormattedLabel::baseColor() const
{
    return OleColors::toColorRef(m_ForeColor);
}

QFont FormattedLabel::runFont(bool bold, bool italic, bool underline, bool strikethru) const
{
    QFont runFont = font();
    runFont.setBold(bold);
    runFont.setItalic(italic);
    runFont.setUnderline(underline);
    runFont.setStrikeOut(strikethru);
    return runFont;
}

// The label's own font styles and fore colour form the base run, the state from which the first
// tag of the caption departs.
void FormattedLabel::CreateItems()
{
    const QFont own = font();
    rsTextItem base;
    base.IsBold = own.bold();
    base.IsItalic = own.italic();
    base.IsUnderline = own.underline();
    base.IsStrikethru = own.strikeOut();
    base.ItemColor = baseColor();
    m_TextItems = FormattedLabelText::CreateItems(m_Caption, base);
    if (!m_WordWrap)
        return;
    // Only bold and italic follow the run while measuring.
    FormattedLabelText::WrapTextItems(m_TextItems, width(), [&](const QString &text, bool bold, bool italic) {
        return QFontMetrics(runFont(bold, italic, own.underline(), own.strikeOut())).horizontalAdvance(text);
    });
}

// Rebuilds the runs from the caption, takes the height of the text when Autosize is
// set, and draws. A resize that the height change causes does not refresh again: the
// drawing follows it here.
void FormattedLabel::Refresh()
{
    if (m_InRefresh)
        return;
    m_InRefresh = true;
    CreateItems();
    // Only the height changes here, so the wrapping just done for the present width stays valid.
    if (m_Autosize) {
        // Never below the minimum, so that the height settles at once.
        const int height = qMax(textHeight(FormattedLabelText::GetTestString(m_TextItems), font()), minimumSide());
        if (height != this->height())
            resize(width(), height);
    }
    // Comes after the resize, because the picture takes the size the label has by now.
    draw();
    m_InRefresh = false;
}

void FormattedLabel::draw()
{
    m_Picture = QImage(size(), QImage::Format_RGB32);
    m_Picture.fill(OleColors::toColor(m_BackColor));
    QPainter painter(&m_Picture);
    QPoint position(0, 0);
    for (qsizetype i = 0; i < m_TextItems.size(); ++i) {
        const rsTextItem &item = m_TextItems.at(i);
        const QFont font = runFont(item.IsBold, item.IsItalic, item.IsUnderline, item.IsStrikethru);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(OleColors::toColor(item.ItemColor));
        // The text is placed by its baseline, hence the ascent: in a row whose top is at 20, a
        // font with ascent 12 is drawn at y 32.
        painter.drawText(position + QPoint(0, metrics.ascent()), item.RunText);
        // The next run's NewLine decides the step. A new row starts at x 0, lower by the height of
        // the font of the run just drawn; otherwise the next run follows on the right, so after a
        // run 40 wide at x 0 it starts at x 40.
        if (i + 1 < m_TextItems.size() && m_TextItems.at(i + 1).NewLine)
            position = QPoint(0, position.y() + metrics.height());
        else
            position.rx() += metrics.horizontalAdvance(item.RunText);
    }
    update();
}

void FormattedLabel::resizeEvent(QResizeEvent *)
{
    // The wrapping depends on the width and the picture on both measures, so a new size rebuilds
    // everything. When the resize comes from Refresh itself, m_InRefresh ends this call at once.
    Refresh();
}

void FormattedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_Picture);
}
