#include "program/store/optionpage.h"

QList<OptionPage *> OptionPage::onHost(const QWidget *host)
{
    QList<OptionPage *> pages;
    if (!host)
        return pages;
    const auto found = host->findChildren<OptionPage *>();
    for (OptionPage *page : found) {
        if (page->objectName().endsWith(QStringLiteral("Options"), Qt::CaseSensitive))
            pages.append(page);
    }
    return pages;
}

const QStringList &OptionPage::storeOrder()
{
    static const QStringList order = {
        QStringLiteral("GeneralOptions"), QStringLiteral("FileOptions"),
        QStringLiteral("ZipOptions"),     QStringLiteral("SpanningOptions"),
        QStringLiteral("FilterOptions"),  QStringLiteral("CDRWOptions"),
    };
    return order;
}
