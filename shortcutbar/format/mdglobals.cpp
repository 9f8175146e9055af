#include "shortcutbar/format/mdglobals.h"

#include "shortcutbar/format/brenlowerror.h"

#include "platform/ole/variantconvert.h"

namespace mdGlobals {

void CopyFont(const OleFontPtr &oDest, const OleFontPtr &oSrc)
{
    if (!oDest || !oSrc)
        BrenlowError::raiseObjectNotSet("mdGlobals", "CopyFont");
    // Read from a snapshot: when both are the same font, writing bold must not change
    // the weight that is read back afterwards.
    const OleFontPtr source = oSrc->clone();
    oDest->setBold(source->bold());
    oDest->setCharset(source->charset());
    oDest->setItalic(source->italic());
    oDest->setName(source->name());
    oDest->setSizeTenThousandths(source->sizeTenThousandths());
    oDest->setStrikethrough(source->strikethrough());
    oDest->setUnderline(source->underline());
    oDest->setWeight(source->weight());
}

QString C2Str(const QVariant &v)
{
    return VariantConvert::toText(v).value_or(QString());
}

} // namespace mdGlobals
