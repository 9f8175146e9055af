/*
 * Checks the string builder through its public calls: the text and length after each edit, the
 * capacity it reports, and the errors raised for bad positions. Capacity and the buffer step count
 * bytes, two for each character, while lengths and positions count characters. Within a test the
 * calls build on one another, so a changed edit shifts the expected values after it.
 */
#include "program/store/cstringbuilder.h"

#include "platform/ole/componenterror.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(CStringBuilder, StartsEmpty)
{
    CStringBuilder b;
    EXPECT_EQ(b.ToString(), QString());
    EXPECT_EQ(b.Capacity(), 2048);
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(&b.Append(QString()), &b);
    EXPECT_EQ(b.Length(), 0);
}

TEST(CStringBuilder, AppendsChainedAndGrowsByTheStep)
{
    CStringBuilder b;
    // 2 + 2 + 1021 = 1025 characters take 2050 bytes, two more than the initial 2048, so one
    // further step of 2048 gives 4096.
    b.Append("ab").Append("cd").Append(QString(1021, u'x'));
    EXPECT_EQ(b.Length(), 1025);
    EXPECT_EQ(b.Capacity(), 4096);
    EXPECT_EQ(b.ToString(), "abcd" + QString(1021, u'x'));
    EXPECT_EQ(b.ToString(), b.ToString()); // the builder keeps its content
}

TEST(CStringBuilder, BufferBumpAndCapacity)
{
    CStringBuilder b;
    b.setBufferBump(1001);
    // An odd step goes up to a whole character, 1001 to 1002; zero and negative steps leave the
    // last one in force.
    EXPECT_EQ(b.BufferBump(), 1002);
    b.setBufferBump(0);
    b.setBufferBump(-5);
    EXPECT_EQ(b.BufferBump(), 1002);

    CStringBuilder c;
    c.Append(QString(60, u'y'));
    // With the step at 2048 a request for 100 bytes becomes 2048 and cuts nothing. Once the step
    // is 2, the same request gives 100 bytes and keeps 50 of the 60 characters.
    c.setCapacity(100);
    EXPECT_EQ(c.Capacity(), 2048);
    EXPECT_EQ(c.Length(), 60);
    c.setBufferBump(2);
    c.setCapacity(100);
    EXPECT_EQ(c.Capacity(), 100);
    EXPECT_EQ(c.ToString(), QString(50, u'y'));
    EXPECT_EQ(c.EnsureCapacity(50), 100);
    EXPECT_EQ(c.EnsureCapacity(101), 102);
}

TEST(CStringBuilder, InsertRemoveAndChars)
{
    CStringBuilder b;
    b.Append("held");
    // The last position must be read after the two inserts before it: 11 appends the mark, while
    // the earlier length of 4 would put it inside the text.
    b.Insert(0, "he").Insert(2, "llo w").Insert(b.Length(), "!");
    EXPECT_EQ(b.ToString(), "hello wheld!");
    b.Remove(5, 0);
    EXPECT_EQ(b.ToString(), "hello wheld!");
    b.Remove(5, 3).Remove(0, 1);
    EXPECT_EQ(b.ToString(), "elloeld!");
    EXPECT_EQ(b.Chars(0), "e");
    b.setChars(0, "Eve");
    EXPECT_EQ(b.ToString(), "Elloeld!");
    b.setLength(4);
    EXPECT_EQ(b.ToString(), "Ello");
    b.Insert(2, QString(3000, u'z'));
    EXPECT_EQ(b.Length(), 3004);
    EXPECT_EQ(b.ToString(), "El" + QString(3000, u'z') + "lo");
}

// Sizes whose byte count leaves the 32-bit range change nothing instead of wrapping round
// to a negative length that later writes land before the buffer with.
TEST(CStringBuilder, SizesBeyondThe32BitRangeAreIgnored)
{
    constexpr int Max = std::numeric_limits<int>::max();
    CStringBuilder b;
    b.Append("abc");
    // 1073741824 characters would take 2147483648 bytes, one more than an int holds.
    b.setLength(Max / 2 + 1);
    b.setCapacity(Max);
    b.setCapacity(Max - 1);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b.Capacity(), 2048);
    b.Append("d");
    EXPECT_EQ(b.ToString(), "abcd");
}

TEST(CStringBuilder, OutOfRangeRaisesWithSourceAndText)
{
    struct Case { std::function<void(CStringBuilder &)> call; const char *source; const char *text; };
    const Case cases[] = {
        {[](CStringBuilder &b) { b.Chars(3); }, "CStringBuilder.Chars", "Tried reading character past end of buffer."},
        {[](CStringBuilder &b) { b.Chars(-1); }, "CStringBuilder.Chars", "Tried reading character past end of buffer."},
        {[](CStringBuilder &b) { b.setChars(3, "x"); }, "CStringBuilder.Chars", "Tried assigning character past end of buffer."},
        {[](CStringBuilder &b) { b.Insert(4, "x"); }, "CStringBuilder.Insert", "Argument(s) out of range."},
        {[](CStringBuilder &b) { b.Insert(-1, "x"); }, "CStringBuilder.Insert", "Argument(s) out of range."},
        {[](CStringBuilder &b) { b.Remove(2, 2); }, "CStringBuilder.Remove", "Argument(s) out of range."},
        {[](CStringBuilder &b) { b.Remove(0, -1); }, "CStringBuilder.Remove", "Argument(s) out of range."},
        {[](CStringBuilder &b) { b.Remove(1, std::numeric_limits<int>::max()); }, "CStringBuilder.Remove",
         "Argument(s) out of range."},
    };
    for (const Case &c : cases) {
        // Three characters make 0 to 2 the readable positions, while Insert also takes 3, the end.
        CStringBuilder b;
        b.Append("abc");
        try {
            c.call(b);
            ADD_FAILURE() << "no error for " << c.source;
        } catch (const ComponentError &e) {
            EXPECT_EQ(e.number(), -2147220992L);
            EXPECT_EQ(e.source(), c.source);
            EXPECT_EQ(e.description(), c.text);
        }
        EXPECT_EQ(b.ToString(), "abc");
    }
}

} // namespace
