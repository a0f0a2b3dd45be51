// The numbers of the program's text formats and of the tools' command lines.
#include "views/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

TEST(numbers, wholeNumbersReadAsPercentDClampedToInt32) {
    struct item {
        const char* text;
        bool read;
        int32_t value;
        // Characters the pointer moves over, leading blanks and sign included: "  -5x" uses 4.
        // Clamped numbers are still consumed whole, and when nothing is read the pointer stays
        // put, even before skipped blanks.
        size_t used;
    } cases[] = {
        {"42,7", true, 42, 2},
        {"  -5x", true, -5, 4},
        {"+0", true, 0, 2},
        {"99999999999", true, INT32_MAX, 11},
        {"-99999999999", true, INT32_MIN, 12},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {" ,3", false, 0, 0},
    };
    for (const item& c : cases) {
        const char* s = c.text;
        int32_t v = 0;
        EXPECT_EQ(readint(s, v), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(size_t(s - c.text), c.used) << c.text;
    }
}

TEST(numbers, decimalPointWhateverTheLocale) {
    // A locale with a decimal comma, where the system has one.
    const char* was = setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string before = was ? was : "C";
    bool comma = setlocale(LC_NUMERIC, "de_DE.UTF-8") || setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    // Under a decimal comma, strtod would stop at the point and read 2; here 2.5 must be read and
    // the comma left as a separator.
    const char* s = "2.5,3";
    double v = 0;
    EXPECT_TRUE(readdouble(s, v));
    EXPECT_EQ(v, 2.5);
    EXPECT_STREQ(s, ",3");
    const char* none = "x";
    EXPECT_FALSE(readdouble(none, v));
    EXPECT_STREQ(none, "x");
    char out[32];
    {
        // Works for as long as it lives, so the braces end it before the earlier locale is put
        // back.
        cnumbers decimalpoint;
        snprintf(out, sizeof out, "%f", 0.5);
    }
    EXPECT_STREQ(out, "0.500000");
    setlocale(LC_NUMERIC, before.c_str());
    // Skipping comes last, so the checks have run in the current locale and the locale is restored
    // either way.
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
}

// Unlike readint, a number outside lo to hi is refused, not clamped, and so is trailing text;
// leading blanks are accepted.
TEST(numbers, wholeNumbersOfCommandLinesTakeTheWholeText) {
    struct item {
        const char* text;
        int64_t lo, hi;
        bool read;
        int64_t value;
    } cases[] = {
        {"17", 0, 100, true, 17},
        {" 17", 0, 100, true, 17},
        {"-3", -5, 5, true, -3},
        {"17x", 0, 100, false, 0},
        {"", 0, 100, false, 0},
        {"101", 0, 100, false, 0},
        {"-1", 0, 100, false, 0},
        {"99999999999999999999", INT64_MIN, INT64_MAX, false, 0},
        {"2147483647", INT32_MIN, INT32_MAX, true, INT32_MAX},
    };
    for (const item& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(readwholenumber(c.text, c.lo, c.hi, v), c.read) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}
