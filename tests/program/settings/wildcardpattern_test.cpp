#include "program/settings/wildcardpattern.h"

#include <gtest/gtest.h>

namespace {

TEST(WildcardPattern, MatchesTheWholeText)
{
    struct Case
    {
        const char *pattern, *text;
        bool matches;
    };
    const Case cases[] = {
        {"/temp/*", "/temp/report.txt", true},
        {"/temp", "/temp/report.txt", false},         // the pattern must cover the whole name
        {"*", "", true},
        {"*/cache/*", "/home/ann/.cache/x", false},
        {"*/cache/*", "/home/ann/cache/a/b/c", true}, // "*" crosses "/"
        {"*.txt", "a.txt.bak", false},
        {"*a*b", "xaxxab", true},                     // backtracking to a later run
        {"?.doc", "a.doc", true},
        {"?.doc", "ab.doc", false},
        {"?", "", false},
        {"report#.txt", "report7.txt", true},
        {"report#.txt", "reportx.txt", false},
        {"##", "1a", false},
        {"[abc]x", "bx", true},
        {"[abc]x", "dx", false},
        {"[a-f]1", "e1", true},
        {"[a-f]1", "g1", false},
        {"[!a-f]1", "g1", true},
        {"[!a-f]1", "c1", false},
        {"[a-]", "-", true},                          // a hyphen at the end is itself
        {"a[]b", "ab", true},                         // an empty list takes no character
        {"[*]", "*", true},                           // special characters inside a list are themselves
        {"[*]", "x", false},
        {"a[?]", "ab", false},
        // Malformed patterns match nothing, even text they would cover.
        {"[abc", "[abc", false},
        {"*[", "x[", false},
        {"[z-a]", "m", false},
        {"*[z-a]*", "anything", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WildcardPattern::matches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)), c.matches)
            << c.pattern << " / " << c.text;
}

} // namespace
