/*
 * Compares a text with a wildcard pattern in two stages. The pattern is first parsed into a list
 * of elements, where a malformed one is turned away; then pattern and text are walked side by
 * side, each element taking one character and a run taking as many as needed.
 */
#include "program/settings/wildcardpattern.h"

#include <QList>

namespace WildcardPattern {

namespace {

// One element of a pattern: a literal character, one of any, one digit, a character
// list, or a run of any.
struct Element
{
    enum Kind { Literal, AnyOne, Digit, List, AnyRun };

    explicit Element(Kind k, QChar c = {}) : kind(k), literal(c) {}

    Kind kind;
    QChar literal;
    bool negated = false;
    // First and last character of each range; a single character is a range with equal ends.
    QList<std::pair<QChar, QChar>> ranges;

    bool takes(QChar c) const
    {
        switch (kind) {
        case Literal:
            return c == literal;
        case AnyOne:
            return true;
        case Digit:
            return c >= u'0' && c <= u'9';
        case List: {
            bool listed = false;
            for (const auto &[first, last] : ranges)
                listed = listed || (c >= first && c <= last);
            // For "[!a-f]" and "g", listed is false and negated true, so the character is taken.
            return listed != negated;
        }
        // A run never takes a character here; matches deals with it before asking.
        case AnyRun:
            break;
        }
        return false;
    }
};

// The elements of the pattern; false when it is malformed.
bool parse(const QString &pattern, QList<Element> &elements)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'*') {
            elements.append(Element(Element::AnyRun));
        } else if (c == u'?') {
            elements.append(Element(Element::AnyOne));
        } else if (c == u'#') {
            elements.append(Element(Element::Digit));
        } else if (c == u'[') {
            // The first "]" closes the list, so a list cannot contain one.
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0)
                return false;
            Element list(Element::List);
            qsizetype j = i + 1;
            if (j < close && pattern.at(j) == u'!') {
                list.negated = true;
                ++j;
            }
            // "[]" stands for nothing at all: it takes no character.
            if (j == close && !list.negated) {
                i = close;
                continue;
            }
            for (; j < close; ++j) {
                QChar first = pattern.at(j);
                QChar last = first;
                // A "-" makes a range only between two characters of the list: in "[a-]" both
                // stand for themselves.
                if (j + 2 < close && pattern.at(j + 1) == u'-') {
                    last = pattern.at(j + 2);
                    j += 2;
                }
                if (first > last)
                    return false;
                list.ranges.append({first, last});
            }
            elements.append(list);
            i = close;
        } else {
            elements.append(Element(Element::Literal, c));
        }
    }
    return true;
}

} // namespace

bool matches(const QString &pattern, const QString &text)
{
    QList<Element> elements;
    if (!parse(pattern, elements))
        return false;
    // Greedy matching with one point to return to: the last run of any seen.
    qsizetype p = 0, t = 0;
    qsizetype runAt = -1, runText = 0;
    const qsizetype count = elements.size();
    while (t < text.size()) {
        if (p < count && elements.at(p).kind == Element::AnyRun) {
            runAt = p++;
            runText = t;
        } else if (p < count && elements.at(p).takes(text.at(t))) {
            ++p;
            ++t;
        } else if (runAt >= 0) {
            // After a mismatch the last run takes one character more. For "*ab" and "aab", the
            // first try fails at the second "a"; the run then takes one "a" and the rest fits.
            p = runAt + 1;
            t = ++runText;
        } else {
            return false;
        }
    }
    // Runs left over at the end match nothing, so "a*" takes "a".
    while (p < count && elements.at(p).kind == Element::AnyRun)
        ++p;
    return p == count;
}

} // namespace WildcardPattern
