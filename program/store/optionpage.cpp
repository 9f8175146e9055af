#include "program/store/optionpage.h"

#include "program/store/namedcontrols.h"

QList<OptionPage *> OptionPage::onHost(const QWidget *host)
{
    QList<OptionPage *> pages;
    const auto found = NamedControls::controls(host);
    for (QWidget *control : found) {
        auto *page = qobject_cast<OptionPage *>(control);
        if (page && page->objectName().endsWith(QStringLiteral("Options"), Qt::CaseSensitive))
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

QList<OptionPage *> OptionPage::inStoreOrder(const QWidget *host)
{
    QList<OptionPage *> pages;
    for (const QString &name : storeOrder())
        if (auto *page = qobject_cast<OptionPage *>(NamedControls::find(host, name)))
            pages.append(page);
    return pages;
}
