/*
 * Splits a "|" list into masks and tests files against them. Each mask is held twice, as written
 * and case-folded: matches() compares folded text with folded masks, while paths() gives back the
 * written form. The matching itself is a single loop that remembers the last "*" and returns to it
 * on a mismatch, so it needs no recursion.
 */
#include "platform/zip/zipmask.h"

namespace {

// Matches one bracket list at pattern[p] against c; sets p past the list. Returns
// -1 when the list is not closed (then "[" stands for itself).
int matchBracket(const QString &pattern, qsizetype &p, QChar c)
{
    qsizetype i = p + 1;
    const bool negate = i < pattern.size() && pattern[i] == u'!';
    if (negate)
        ++i;
    bool found = false;
    // A "]" that comes first is a listed character, not the end: "[]a]" matches "]" or "a".
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != u']')) {
        first = false;
        QChar low = pattern[i];
        QChar high = low;
        // A dash makes a range only with a character after it other than "]": "[a-]" lists "a" and
        // "-".
        if (i + 2 < pattern.size() && pattern[i + 1] == u'-' && pattern[i + 2] != u']') {
            high = pattern[i + 2];
            i += 2;
        }
        if (c >= low && c <= high)
            found = true;
        ++i;
    }
    if (i >= pattern.size())
        return -1;
    p = i + 1;
    return found != negate ? 1 : 0;
}

} // namespace

ZipMaskList::ZipMaskList(const QString &joined)
{
    for (const QString &mask : joined.split(u'|', Qt::SkipEmptyParts)) {
        const QString trimmed = mask.trimmed();
        if (!trimmed.isEmpty()) {
            m_masks.append(trimmed);
            m_folded.append(trimmed.toCaseFolded());
        }
    }
}

bool ZipMaskList::matches(const QString &path, const QString &name) const
{
    const QString foldedName = name.toCaseFolded();
    const QString foldedPath = path.toCaseFolded();
    for (const QString &mask : m_folded) {
        if (match(mask, mask.contains(u'/') ? foldedPath : foldedName))
            return true;
    }
    return false;
}

QStringList ZipMaskList::paths() const
{
    QStringList found;
    for (const QString &mask : m_masks) {
        if (mask.startsWith(u'/'))
            found.append(mask);
    }
    return found;
}

bool ZipMaskList::hasWildcards(const QString &text)
{
    return text.contains(u'*') || text.contains(u'?') || text.contains(u'[');
}

// Compares case as it stands; matches() folds both sides before calling. The whole text has to
// match, not a part of it.
bool ZipMaskList::match(const QString &pattern, const QString &text)
{
    qsizetype p = 0;
    qsizetype t = 0;
    qsizetype starP = -1;
    qsizetype starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const QChar pc = pattern[p];
            if (pc == u'*') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (pc == u'?') {
                ++p;
                ++t;
                continue;
            }
            if (pc == u'[') {
                qsizetype next = p;
                const int result = matchBracket(pattern, next, text[t]);
                if (result == 1) {
                    p = next;
                    ++t;
                    continue;
                }
                // An unclosed "[" is matched as a plain character, and only it is consumed.
                if (result == -1 && text[t] == u'[') {
                    ++p;
                    ++t;
                    continue;
                }
            } else if (pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // The last "*" takes one character more and the rest is tried again: for "a*b" and "acbb"
        // it takes "c", then "cb", and the last "b" matches.
        p = starP;
        t = ++starT;
    }
    // The text is used up, so only stars, which match nothing too, may be left.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
