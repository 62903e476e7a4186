// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "json.h"

namespace {
// Every writer appends: what the string held before stays in front.
const std::string BEFORE = "{\"k\":";

std::string string_of(const std::string &text) {
    std::string out = BEFORE;
    json_string(&out, text);
    return out.substr(BEFORE.size());
}

// The UTF-8 form of the code point `c`, written here by hand.
std::string utf8(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}
} // namespace

TEST(Json, StringEscapesAndReplacesWhatJsonCannotHold) {
    const struct {
        std::string text;
        const char *json;
    } cases[] = {
        {"", R"("")"},
        {"WAC.001 a/b", R"("WAC.001 a/b")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        // Control characters as \u escapes, NUL included; DEL is no control
        // character to JSON.
        {"\n\t\r\x01\x1f", R"("\u000a\u0009\u000d\u0001\u001f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"\x7f", "\"\x7f\""},
        // Well-formed UTF-8 goes through as it is, the ends of each length too.
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"\xc2\x80\xdf\xbf", "\"\xc2\x80\xdf\xbf\""},
        {"\xe2\x82\xac\xef\xbf\xbf", "\"\xe2\x82\xac\xef\xbf\xbf\""},
        {"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\""},
        // Each byte outside well-formed UTF-8 becomes one U+FFFD, and the
        // bytes after it are read afresh.
        {"caf\xe9", R"("caf\ufffd")"},
        {"\x80", R"("\ufffd")"},
        {"\xbf\xbf", R"("\ufffd\ufffd")"},
        {"\xc0\x80", R"("\ufffd\ufffd")"},                     // over-long NUL
        {"\xc1\xbf", R"("\ufffd\ufffd")"},                     // over-long DEL
        {"\xe0\x9f\xbf", R"("\ufffd\ufffd\ufffd")"},           // over-long U+07FF
        {"\xf0\x8f\xbf\xbf", R"("\ufffd\ufffd\ufffd\ufffd")"}, // over-long U+FFFF
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},           // surrogate U+D800
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // U+110000
        {"\xf5\x80", R"("\ufffd\ufffd")"},
        {"\xff", R"("\ufffd")"},
        {"\xe2\x82", R"("\ufffd\ufffd")"}, // cut short by the end
        {"\xe2\x82"
         "A",
         R"("\ufffd\ufffdA")"}, // cut short by ASCII
        {"\xf0\x9f\x98"
         "\xc3\xa9",
         "\"\\ufffd\\ufffd\\ufffd\xc3\xa9\""},
        {"\xc3\"", R"("\ufffd\"")"},
    };
    for (const auto &c : cases) EXPECT_EQ(string_of(c.text), c.json) << c.json;
}

// Every code point but the surrogates is well-formed UTF-8: all of them pass
// through unescaped from U+0020 on (but the quote and the backslash), and the
// surrogates' three bytes are three U+FFFD.
TEST(Json, StringKeepsEveryCodePointAndNoSurrogate) {
    for (uint32_t c = 0x20; c <= 0x10FFFF; c++) {
        if (c == '"' || c == '\\') continue;
        const std::string text = utf8(c);
        const std::string expected =
            c >= 0xD800 && c <= 0xDFFF ? R"("\ufffd\ufffd\ufffd")" : "\"" + text + "\"";
        ASSERT_EQ(string_of(text), expected) << std::hex << c;
    }
}

TEST(Json, WordsBecomeAnArrayOfStrings) {
    const struct {
        const char *text, *json;
    } cases[] = {
        {"", "[]"},
        {"   ", "[]"},
        {"e4", R"(["e4"])"},
        {" Nf3 e4 ", R"(["Nf3","e4"])"},
        {"Qxf7+  O-O-O", R"(["Qxf7+","O-O-O"])"},
        {"a\"b \xe9", R"(["a\"b","\ufffd"])"},
    };
    for (const auto &c : cases) {
        std::string out = BEFORE;
        json_words(&out, c.text);
        EXPECT_EQ(out, BEFORE + c.json) << c.text;
    }
}

TEST(Json, Numbers) {
    const struct {
        int64_t value;
        const char *json;
    } ints[] = {{0, "0"},
                {-42, "-42"},
                {INT64_MAX, "9223372036854775807"},
                {INT64_MIN, "-9223372036854775808"}};
    for (const auto &c : ints) {
        std::string out = BEFORE;
        json_int(&out, c.value);
        EXPECT_EQ(out, BEFORE + c.json);
    }
    const struct {
        uint64_t value;
        const char *json;
    } uints[] = {{0, "0"}, {UINT64_MAX, "18446744073709551615"}};
    for (const auto &c : uints) {
        std::string out = BEFORE;
        json_uint(&out, c.value);
        EXPECT_EQ(out, BEFORE + c.json);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int decimals;
        const char *json;
    } fixed[] = {
        {1.5, 3, "1.500"},
        {2.0004, 3, "2.000"},
        {0.0996, 1, "0.1"},
        {7.6, 0, "8"},
        {-0.25, 2, "-0.25"},
        {0.1, -2, "0"},                   // decimals below 0 count as 0
        {0.5, 40, "0.50000000000000000"}, // and above 17 as 17
        // JSON has no number for these.
        {inf, 3, "null"},
        {-inf, 3, "null"},
        {std::nan(""), 3, "null"},
    };
    for (const auto &c : fixed) {
        std::string out = BEFORE;
        json_fixed(&out, c.value, c.decimals);
        EXPECT_EQ(out, BEFORE + c.json) << c.value << ", " << c.decimals;
    }
    // The widest number: 309 digits before the point and 17 after, whole.
    std::string out;
    json_fixed(&out, std::numeric_limits<double>::max(), 17);
    EXPECT_EQ(out.size(), 309u + 1 + 17);
    EXPECT_EQ(out.substr(0, 17), "17976931348623157");
    EXPECT_EQ(out.substr(309), ".00000000000000000");
}

TEST(Json, Booleans) {
    const struct {
        int value;
        const char *json;
    } cases[] = {{1, "true"}, {7, "true"}, {-1, "true"}, {0, "false"}};
    for (const auto &c : cases) {
        std::string out = BEFORE;
        json_bool(&out, c.value);
        EXPECT_EQ(out, BEFORE + c.json) << c.value;
    }
}
