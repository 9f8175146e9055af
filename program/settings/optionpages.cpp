/*
 * Turns a page's name into a new page object by comparing it with fixed names in turn, and hands
 * it back as the base type OptionPage.
 */
#include "program/settings/optionpages.h"

#include "program/disc/cdrwoptions.h"
#include "program/settings/fileoptions.h"
#include "program/settings/filteroptions.h"
#include "program/settings/generaloptions.h"
#include "program/settings/spanningoptions.h"
#include "program/settings/zipoptions.h"

namespace OptionPages {

OptionPage *create(const QString &name, QWidget *parent)
{
    if (name == u"GeneralOptions")
        return new GeneralOptions(parent);
    if (name == u"FileOptions")
        return new FileOptions(parent);
    if (name == u"ZipOptions")
        return new ZipOptions(parent);
    if (name == u"SpanningOptions")
        return new SpanningOptions(parent);
    if (name == u"FilterOptions")
        return new FilterOptions(parent);
    if (name == u"CDRWOptions")
        return new CDRWOptions(parent);
    // The comparisons are exact and case sensitive, so "zipoptions" ends here too; a caller tests
    // for null before using the page.
    return nullptr;
}

} // namespace OptionPages
