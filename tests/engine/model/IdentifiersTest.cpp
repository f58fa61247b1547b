/*
 * Checks the helpers that make ids and random bytes and those that format text. Random results are
 * tested by shape, range and difference from one another, formatted ones by their exact text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <thread>
#include <vector>

#include "engine/model/Identifiers.h"

namespace {

// The cast matters because isdigit is undefined for negative char values. Upper-case digits are
// refused.
bool isLowerHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }

TEST(Identifiers, UuidHasFiveLowerHexGroupsAndDiffersEachCall) {
    const std::string a = generateUUID();
    // Fatal on failure, since the loop below relies on the layout 8-4-4-4-12: 32 digits and 4
    // dashes, with dashes at 8, 13, 18 and 23.
    ASSERT_EQ(a.size(), 36u);
    for (size_t i = 0; i < a.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-') << a;
        else
            EXPECT_TRUE(isLowerHex(a[i])) << a;
    }
    EXPECT_NE(a, generateUUID());
}

// Each thread seeds a generator of its own: threads started together make different ids.
TEST(Identifiers, ThreadsMakeDifferentIds) {
    // Sized before the threads start, so each one writes its own element and nothing reallocates
    // under them.
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (auto& id : ids) threads.emplace_back([&id] { id = generateUUID(); });
    for (auto& thread : threads) thread.join();
    ids.push_back(generateUUID());
    // A set drops duplicates, so nine ids must still count nine.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
}

TEST(Identifiers, RandomHexBytesGivesTwoLowerDigitsPerByte) {
    EXPECT_EQ(randomHexBytes(0), "");
    for (int n : {1, 4, 16}) {
        const std::string hex = randomHexBytes(n);
        ASSERT_EQ(hex.size(), static_cast<size_t>(2 * n));
        for (char c : hex) EXPECT_TRUE(isLowerHex(c)) << hex;
    }
    for (int i = 0; i < 200; ++i) {
        int b = randomByte();
        EXPECT_GE(b, 0);
        EXPECT_LE(b, 255);
    }
}

TEST(Identifiers, FormatStringCases) {
    EXPECT_EQ(formatString("Invalid JSON format for Settings"), "Invalid JSON format for Settings");
    EXPECT_EQ(formatString("%s", ""), "");
    EXPECT_EQ(formatString("%s - %s", "", "Speed"), " - Speed");
    EXPECT_EQ(formatString("%d:%s:%.1f", 7, std::string("x").c_str(), 2.5f), "7:x:2.5");
    EXPECT_EQ(formatString("100%%"), "100%");
    // The 5001-character result must come back whole, not cut to a buffer size.
    const std::string longText(5000, 'a');
    EXPECT_EQ(formatString("%s!", longText.c_str()), longText + "!");
}

TEST(Identifiers, LogFormattedWritesOneLine) {
    testing::internal::CaptureStdout();
    // The format has no newline; logFormatted adds the one expected below.
    logFormatted("Saving %s for %s", "Speed", "0:Bus:176:1:21:$");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saving Speed for 0:Bus:176:1:21:$\n");
}

}  // namespace
