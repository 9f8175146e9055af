/*
 * Creates the option pages of a configuration by looking up each name of the store order in a
 * table of maker functions, so that order, not the table's, decides the sequence.
 */
#include "program/settings/configurationpages.h"

#include "program/settings/fileoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"
#include "program/store/optionpage.h"

#include <QHash>
#include <QString>

namespace ConfigurationPages {

namespace {

using Maker = OptionPage *(*)(QWidget *parent);

// A constructor has no address to put in the table; this wrapper gives each page one of the same
// signature.
template<class Page>
OptionPage *make(QWidget *parent)
{
    return new Page(parent);
}

// Every page the program has, by its name.
const QHash<QString, Maker> &makers()
{
    static const QHash<QString, Maker> table = {
        {QStringLiteral("GeneralOptions"), &make<GeneralOptions>},
        {QStringLiteral("FileOptions"), &make<FileOptions>},
        {QStringLiteral("ZipOptions"), &make<ZipOptions>},
        {QStringLiteral("SpanningOptions"), &make<SpanningOptions>},
        {QStringLiteral("FilterOptions"), &make<FilterOptions>},
    };
    return table;
}

} // namespace

QList<OptionPage *> create(QWidget *parent)
{
    QList<OptionPage *> pages;
    // A name without a table entry yields a null maker and is skipped, leaving no gap in the list.
    for (const QString &name : OptionPage::storeOrder())
        if (const Maker maker = makers().value(name))
            pages.append(maker(parent));
    return pages;
}

} // namespace ConfigurationPages
