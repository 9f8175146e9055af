/*
 * Shows the facts of one archive in a window of fixed size, filled from two sources: the file
 * system through Findfile, and the engine through GetArchiveInfo. The constructor first creates
 * the controls and then calls updatestats, which writes into them and so needs them all. Refill
 * runs the same filling again after storing another comment. The engine is held by reference and
 * has to outlive the window.
 */
#include "program/viewers/frmfileinfo.h"

#include "platform/controls/plaintip.h"
#include "platform/ole/variantconvert.h"
#include "platform/system/fileattributes.h"
#include "platform/system/shownname.h"
#include "platform/zip/zipengine.h"
#include "program/store/namedcontrols.h"
#include "program/ui/designplace.h"
#include "program/ui/mmanipulatemsgbox.h"
#include "program/ui/screenfit.h"
#include "program/ui/weffects.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using DesignPlace::placed;

// The date labels start with this text and go back to it when a time is invalid.
const QString NoDate = QStringLiteral("00.00.0000 00:00:00");
// The bits of the file that tick the boxes, in the boxes' order: Hidden, System, Read Only,
// Archive, Temporary, Normal, Compressed. Temporary and compressed files have no
// counterpart here; Normal is ticked when no other box is.
constexpr int Bits[7] = {FileAttributes::Hidden, FileAttributes::System, FileAttributes::ReadOnly,
                         FileAttributes::Archive, 0, 0, 0};
// An index from 0 into Bits and Attributes; the control's own number is one higher.
constexpr int NormalBox = 5;

QLabel *label(QWidget *parent, const char *name, const char *text, int left, int top, int width,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *control = placed(new QLabel(QLatin1String(text), parent), QLatin1String(name), QRect(left, top, width, 240));
    control->setAlignment(alignment | Qt::AlignVCenter);
    return control;
}

// Counts 1024 * 1024 bytes to the megabyte and writes two decimals in the default locale: 1572864
// bytes give 1.50 where the decimal sign is a point.
QString megabytes(qint64 bytes)
{
    return QLocale().toString(double(bytes) / 1024 / 1024, 'f', 2) + QStringLiteral(" Mb ");
}

} // namespace

frmFileInfo::frmFileInfo(QWidget *owner, ZipEngine &engine, const QString &comment)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_engine(engine)
    , m_comment(comment)
{
    setObjectName(QStringLiteral("frmFileInfo"));
    setWindowTitle(QStringLiteral("File Information"));
    setFont(DesignPlace::classicFont(font()));
    ScreenFit::setFixedSize(*this, QSize(Twips::toPixels(5265), Twips::toPixels(5070)));

    lblFilename = placed(new QLabel(QStringLiteral("Filename"), this), QStringLiteral("lblFilename"),
                         QRect(75, 60, 5175, 495));
    lblFilename->setFont(DesignPlace::font(QStringLiteral("MS Sans Serif"), 8.25, true));
    lblFilename->setWordWrap(true);
    // The archive's name is whatever its maker chose: never read as markup.
    lblFilename->setTextFormat(Qt::PlainText);

    fraStatistics = placed(new QGroupBox(QStringLiteral("Zip Statistics:"), this), QStringLiteral("fraStatistics"),
                           QRect(45, 585, 5175, 1785));
    // Captions end where the values begin.
    const auto caption = [this](const char *name, const char *text, int left, int top) {
        // The width makes each caption end at 2475, 60 before the values: one starting at 870 is
        // 1605 wide, one at 1410 is 1065.
        return label(fraStatistics, name, text, left, top, 2535 - 60 - left, Qt::AlignRight);
    };
    caption("lblsize21", "Uncompressed Size:", 870, 330);
    lblSize2 = label(fraStatistics, "lblSize2", "FileSize", 2535, 330, 2500);
    caption("lblsize1", "Compressed Size:", 1020, 600);
    lblSize = label(fraStatistics, "lblSize", "FileSize", 2535, 600, 2500);
    caption("lblCompression1", "Compression Ratio:", 930, 870);
    lblCompression = label(fraStatistics, "lblCompression", "Compression", 2535, 870, 2500);
    caption("lblFiles1", "Number of Files/Folders:", 465, 1155);
    lblFiles = label(fraStatistics, "lblFiles", "Files", 2535, 1155, 2500);
    caption("lblSpanned1", "Spanned:", 1410, 1440);
    lblSpanned = label(fraStatistics, "lblSpanned", "Spanned", 2535, 1440, 2500);

    fraattrib = placed(new QGroupBox(QStringLiteral("Attributes:"), this), QStringLiteral("fraattrib"),
                       QRect(45, 2430, 1695, 2175));
    // Disabling the frame disables the boxes in it, so the user cannot tick them; setChecked in
    // updatestats still works.
    fraattrib->setEnabled(false);
    const char *boxes[7] = {"Hidden", "System", "Read Only", "Archive", "Temporary", "Normal", "Compressed"};
    const int tops[7] = {375, 600, 840, 1080, 1320, 1560, 1800};
    // The array counts from 0 and the control names from 1: the box at index 0 is made with number
    // 1.
    for (int k = 0; k < 7; ++k)
        Attributes[k] = placed(new QCheckBox(QLatin1String(boxes[k]), fraattrib),
                               NamedControls::arrayMemberName(QStringLiteral("Attributes"), k + 1),
                               QRect(240, tops[k], 1395, 240));

    fradates = placed(new QGroupBox(QStringLiteral("Dates:"), this), QStringLiteral("fradates"),
                      QRect(1845, 2430, 3375, 1125));
    const char *dateCaptions[3] = {"Created:", "Last Modified:", "Last Accessed:"};
    const int dateTops[3] = {255, 510, 780};
    // Unlike the check boxes, the date labels are numbered from 0, the same as their indexes.
    for (int k = 0; k < 3; ++k) {
        placed(new QLabel(QLatin1String(dateCaptions[k]), fradates),
               NamedControls::arrayMemberName(QStringLiteral("lbldatetxt"), k), QRect(60, dateTops[k], 1140, 240))
            ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        lbldate[k] = placed(new QLabel(NoDate, fradates), NamedControls::arrayMemberName(QStringLiteral("lbldate"), k),
                            QRect(1260, dateTops[k], 2040, 240));
    }

    auto *commentFrame = placed(new QGroupBox(QStringLiteral("Comment"), this), QStringLiteral("fraComment"),
                                QRect(1845, 3570, 3375, 1020));
    txComment = placed(new QPlainTextEdit(QStringLiteral("Comment"), commentFrame), QStringLiteral("txComment"),
                       QRect(105, 210, 3150, 720));
    txComment->setReadOnly(true);
    txComment->setFrameShape(QFrame::NoFrame);
    txComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on to the next control instead of staying in the text.
    txComment->setTabChangesFocus(true);
    txComment->setBackgroundRole(QPalette::Button);

    cmdOK = placed(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("cmdOK"), QRect(4260, 4635, 960, 375));
    ScreenFit::keepInView(*this, {cmdOK});
    connect(cmdOK, &QPushButton::clicked, this, &frmFileInfo::cmdOK_Click);

    updatestats();
}

// A missing file gives the default FindData, and so does a link whose target is gone, because
// QFileInfo::exists follows links. For a file that exists a single time can still be invalid, such
// as the creation time on a file system that keeps none.
frmFileInfo::FindData frmFileInfo::Findfile(const QString &xstrfilename)
{
    const QFileInfo file(xstrfilename);
    if (!file.exists())
        return {};
    return {FileAttributes::get(xstrfilename), file.birthTime(), file.lastModified(), file.lastRead()};
}

// Reads the path, the file's facts and the statistics anew at each call, so it can run again
// whenever the engine has another archive open. The comment is the exception: it comes from
// m_comment, which has to be set beforehand.
void frmFileInfo::updatestats()
{
    m_FileName = m_engine.ArchivePath();
    // Only the shown texts are escaped; m_FileName keeps the path as the engine gives it, since
    // Findfile needs the real one.
    setWindowTitle(QStringLiteral("File Information (") + ShownName::escaped(m_FileName) + u')');
    const FindData found = Findfile(m_FileName);
    lblFilename->setText(ShownName::escaped(m_FileName));
    lblFilename->setToolTip(PlainTip::of(QStringLiteral("Full Filename: ") + ShownName::escaped(m_FileName)));

    // Local times; a time the file system does not keep leaves the placeholder.
    const QString fullForm = QStringLiteral("dd/MM/yyyy HH:mm:ss");
    const QDateTime times[3] = {found.created, found.modified, found.accessed};
    // The last access is shown by its day alone: 5 March 2024, 14:07:09 reads "05/03/2024
    // 14:07:09" as a modification and "05/03/2024" as an access.
    const QString forms[3] = {fullForm, fullForm, QStringLiteral("dd/MM/yyyy")};
    for (int k = 0; k < 3; ++k)
        lbldate[k]->setText(times[k].isValid() ? times[k].toLocalTime().toString(forms[k]) : NoDate);

    bool anyBit = false;
    for (int k = 0; k < 7; ++k) {
        // An entry of 0 stands for a box without a bit, so the loop unticks Temporary, Normal and
        // Compressed each time.
        const bool set = Bits[k] != 0 && (found.attributes & Bits[k]) != 0;
        Attributes[k]->setChecked(set);
        anyBit = anyBit || set;
    }
    // Has to follow the loop, which has just unticked this box and only at its end knows whether
    // another is ticked. A file with just the Archive bit leaves Normal unticked; attributes of 0,
    // as for a missing file, tick it.
    Attributes[NormalBox]->setChecked(!anyBit);

    qint32 TotalFiles = 0;
    qint64 CompressedBytes = 0;
    qint64 UncompressedBytes = 0;
    short CompressionRatio = 0;
    bool IsZipFileSpanned = false;
    const int ResultCode =
        m_engine.GetArchiveInfo(TotalFiles, CompressedBytes, UncompressedBytes, CompressionRatio, IsZipFileSpanned);
    // On an error the statistics labels keep the text they had, at the first fill the one given in
    // the constructor. The path, dates and attributes are already set by then, and the comment is
    // set either way.
    if (ResultCode != 0) {
        MManipulateMsgBox::MessageBox(this, QStringLiteral("Unsuccessful. Error #") + QString::number(ResultCode), 0,
                                      {}, true);
    } else {
        lblFiles->setText(QString::number(TotalFiles));
        lblSize->setText(megabytes(CompressedBytes));
        lblSize2->setText(megabytes(UncompressedBytes));
        lblCompression->setText(QString::number(CompressionRatio) + u'%');
        lblSpanned->setText(VariantConvert::boolText(IsZipFileSpanned));
    }
    // The archive's own comment.
    txComment->setPlainText(m_comment);
    update();
}

void frmFileInfo::Refill(const QString &comment)
{
    // Stored first, because updatestats takes the comment from this member.
    m_comment = comment;
    updatestats();
}

void frmFileInfo::cmdOK_Click()
{
    // For a visible dialog QDialog's close event calls reject, so the button takes the same way
    // out as Escape and the close box.
    close();
}

void frmFileInfo::reject()
{
    // Every way of closing comes here: the closing animation towards the viewer.
    wEffects::UnloadAnimation(this, parentWidget());
    // This hides the window, so it comes after the animation.
    QDialog::reject();
}
