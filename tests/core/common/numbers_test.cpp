/*
 * Checks parseTypedDecimal against a table of accepted texts with their values and a list of
 * refused ones, under a locale that writes decimals with a comma.
 */
#include "core/common/numbers.h"

#include <gtest/gtest.h>

#include <clocale>

using vistarel::common::parseTypedDecimal;

TEST(TypedDecimal, CommaOrPointWholeTextOnly) {
    // A German locale must not change what is read.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::pair<const char*, double> good[] = {
        {"1,5", 1.5}, {"1.5", 1.5}, {" 0,35 ", 0.35}, {"-12,25", -12.25}, {"+3", 3},
        {",5", 0.5},  {"7,", 7},    {"45", 45},       {"\t2.0", 2},
    };
    for (const auto& [text, want] : good) {
        const auto v = parseTypedDecimal(text);
        ASSERT_TRUE(v) << text;
        EXPECT_DOUBLE_EQ(*v, want) << text;
    }
    // Some of these, such as "1e5", "nan" and "0x10", are numbers to strtod but are refused here.
    for (const char* bad : {"", " ", "1,5x", "1.2.3", "1,2,3", "abc", "1e5", "-", ",", "+-1", "1 5",
                            "nan", "inf", "0x10", "--1"})
        EXPECT_FALSE(parseTypedDecimal(bad)) << bad;
    std::setlocale(LC_NUMERIC, "C");
}
