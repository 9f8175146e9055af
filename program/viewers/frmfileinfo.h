#pragma once

#include <QDateTime>
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class ZipEngine;

// Facts about the archive the viewer has open: its path, the file system's dates and
// attribute bits of the file, the engine's statistics and the archive's comment. It is
// filled while it loads, and again when the viewer lists another archive; it changes
// nothing.
class frmFileInfo : public QDialog
{
    Q_OBJECT

public:
    // The archive is the engine's ArchivePath; comment is the archive's own comment.
    frmFileInfo(QWidget *owner, ZipEngine &engine, const QString &comment);

    // What the file system tells of a file; attribute bits 0 and no times when there is
    // no such file.
    struct FindData
    {
        int attributes = 0;
        QDateTime created;
        QDateTime modified;
        QDateTime accessed;
    };
    static FindData Findfile(const QString &xstrfilename);

    // Fills every control from the engine's archive.
    void updatestats();
    // Fills it again for the archive the engine names now, with that archive's comment.
    void Refill(const QString &comment);
    void cmdOK_Click();

    QLabel *lblFilename;
    QGroupBox *fraStatistics;
    QLabel *lblSize2;
    QLabel *lblSize;
    QLabel *lblCompression;
    QLabel *lblFiles;
    QLabel *lblSpanned;
    QGroupBox *fraattrib;
    // Attributes(1) .. Attributes(7) at indexes 0 .. 6.
    QCheckBox *Attributes[7];
    QGroupBox *fradates;
    QLabel *lbldate[3];
    QPlainTextEdit *txComment;
    QPushButton *cmdOK;

    QString m_FileName;

protected:
    // Every way of closing ("&Close", the close box, Escape) comes here: the closing
    // animation towards the viewer while the window is on show.
    void reject() override;

private:
    ZipEngine &m_engine;
    QString m_comment;
};
