// Texts and arrays handed over by the bridge: UTF-8 repaired, arrays converted in order and
// released once with their release functions, the arguments and results of one bridge call
// converted, replies of the community calls copied and released.
// The arrays here are heap-allocated the way the bridge allocates them, so a run under
// AddressSanitizer shows every text and array released exactly once.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/client/BridgeCall.h"
#include "app/client/BridgeValues.h"
#include "app/client/Mirrors.h"
#include "app/client/VeloranEngine.h"

namespace clienttest {
namespace {

using namespace bridgevalues;

TEST(BridgeText, IllFormedSequencesBecomeOneReplacementEach) {
    const std::string R = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                    // é
        {"\xF0\x9F\x8E\xA8 art", "\xF0\x9F\x8E\xA8 art"},  // a four-byte sequence
        {"a\377b", "a" + R + "b"},                         // a byte that never starts a sequence
        {"\xC3", R},                                       // cut short at the end
        {"\342\202x", R + "x"},                            // cut short in the middle: one replacement
        {"\xC0\xAF", R + R},                               // overlong
        {"\xED\xA0\x80", R + R + R},                       // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},               // past U+10FFFF
        {"\x80\x80", R + R},                               // lone continuation bytes
    };
    for (const auto& [input, expected] : rows) EXPECT_EQ(text(input.c_str()), expected) << input;
    EXPECT_EQ(text(nullptr), "");
    EXPECT_EQ(optionalText(nullptr), std::nullopt);
    EXPECT_EQ(optionalText(""), std::optional<std::string>(""));
    EXPECT_EQ(nonEmptyText(""), std::nullopt);
}

// A parameter record as the bridge allocates it.
VLRParameterInfo heapParameter(const char* id, std::vector<const char*> options) {
    VLRParameterInfo r{};
    r.id = strdup(id);
    r.name = strdup("Name");
    r.stringValue = nullptr;
    r.driverName = strdup("Lows");
    if (!options.empty()) {
        r.options = static_cast<char**>(calloc(options.size(), sizeof(char*)));
        for (size_t i = 0; i < options.size(); ++i) r.options[i] = options[i] ? strdup(options[i]) : nullptr;
        r.optionCount = static_cast<int>(options.size());
    }
    return r;
}

TEST(BridgeLists, ConvertInOrderAndReleaseTheArrayOnce) {
    auto* records = static_cast<VLRParameterInfo*>(calloc(3, sizeof(VLRParameterInfo)));
    records[0] = heapParameter("a", {"One", nullptr, "Two"});
    records[1] = heapParameter("b", {});
    records[2] = heapParameter("c", {nullptr});
    const auto list = takeList<ParameterInfo>(records, 3, ParameterInfo::fromRecord, vlr_free_parameter_infos);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, "a");
    EXPECT_EQ(list[0].options, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(list[2].id, "c");
    EXPECT_TRUE(list[2].options.empty());
    EXPECT_EQ(list[1].driverName, std::optional<std::string>("Lows"));

    // No array: nothing converted, nothing released. An array with a count below 1 is released
    // without reading a record.
    EXPECT_TRUE(takeList<ParameterInfo>(static_cast<VLRParameterInfo*>(nullptr), 4, ParameterInfo::fromRecord,
                                        vlr_free_parameter_infos)
                    .empty());
    EXPECT_TRUE(takeList<ParameterInfo>(static_cast<VLRParameterInfo*>(calloc(1, sizeof(VLRParameterInfo))), 0,
                                        ParameterInfo::fromRecord, vlr_free_parameter_infos)
                    .empty());
}

TEST(BridgeLists, IdArraysSkipNullEntriesAndTextsAreReleasedAfterTheCopy) {
    auto** ids = static_cast<char**>(calloc(3, sizeof(char*)));
    ids[0] = strdup("first");
    ids[2] = strdup("third");
    EXPECT_EQ(takeIds(ids, 3), (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(takeIds(nullptr, 0).empty());
    EXPECT_EQ(takeText(strdup("id-\xFF")), std::optional<std::string>("id-\xEF\xBF\xBD"));
    EXPECT_EQ(takeText(nullptr), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// One call of the bridge from front-end values (bridgeCall)

// What the stand-in bridge functions below were called with.
struct Received {
    std::optional<std::string> text;  // absent: null
    int number = 0;
    float fraction = 0;
    bool flag = false;
};
Received received;

// Hands back a heap copy of its text (null for null), as the bridge does.
char* copyOf(const char* text, int number, float fraction, bool flag) {
    received = {text ? std::optional<std::string>(text) : std::nullopt, number, fraction, flag};
    return text ? strdup(text) : nullptr;
}
int rawOf(int value) { return value; }
VLRParameterInfo* parametersOf(const char* id, int index, int* count) {
    received = {std::string(id), index};
    *count = 1;
    auto* records = static_cast<VLRParameterInfo*>(calloc(1, sizeof(VLRParameterInfo)));
    records[0] = heapParameter(id, {});
    return records;
}
char** idsOf(const char* id, int* count) {
    *count = 2;
    auto** ids = static_cast<char**>(calloc(2, sizeof(char*)));
    ids[0] = strdup(id);
    ids[1] = strdup("second");
    return ids;
}

TEST(BridgeCalls, ArgumentsGoAsTheBridgeTakesThemAndResultsComeBackReleasedOnce) {
    // A text gives its characters, a 64-bit integer the nearest 32-bit one, floats and flags go
    // as they are; the returned text becomes a Text (repaired) and is released.
    EXPECT_EQ(bridgeCall(copyOf, std::string("node-\xFF"), int64_t(1) << 40, 0.25f, true),
              std::optional<std::string>("node-\xEF\xBF\xBD"));
    EXPECT_EQ(received.text, std::optional<std::string>("node-\xFF"));
    EXPECT_EQ(received.number, INT_MAX);
    EXPECT_EQ(received.fraction, 0.25f);
    EXPECT_TRUE(received.flag);
    // An absent text gives null; a null result gives absent.
    EXPECT_EQ(bridgeCall(copyOf, std::optional<std::string>(), -(int64_t(1) << 40), 0.f, false), std::nullopt);
    EXPECT_EQ(received.text, std::nullopt);
    EXPECT_EQ(received.number, INT_MIN);
    // An enumeration gives its raw value; other results come back as the bridge gave them.
    EXPECT_EQ(bridgeCall(rawOf, WaveShape::triangle), 3);
    EXPECT_EQ(bridgeCall(rawOf, BpmMode::link), 2);

    // Lists take the converted arguments before the count, and are released once.
    const auto list = bridgeList<ParameterInfo>(parametersOf, vlr_free_parameter_infos, std::string("p"), int64_t(7));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, "p");
    EXPECT_EQ(received.number, 7);
    EXPECT_EQ(bridgeIds(idsOf, std::string("first")), (std::vector<std::string>{"first", "second"}));
}

// ---------------------------------------------------------------------------------------------
// Community replies

TEST(CommunityReplies, TextsBecomeResultsOrErrorsAndAreReleased) {
    using Engine = VeloranEngine;
    struct Row {
        int ok;
        const char* text;
        bool success;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {1, "my-strand", true, "my-strand"},
        {1, nullptr, false, "Unknown error"},
        {0, "Too many shares. Please wait.", false, "Too many shares. Please wait."},
        {0, nullptr, false, "Unknown error"},
        {0, "Failed to serialize strand", false, "Failed to serialize strand"},
    };
    for (const auto& row : rows) {
        const Engine::TextResult result = Engine::textReply(row.ok, row.text ? strdup(row.text) : nullptr);
        ASSERT_EQ(std::holds_alternative<std::string>(result), row.success) << row.expected;
        if (row.success) {
            EXPECT_EQ(std::get<std::string>(result), row.expected);
        } else {
            const auto& error = std::get<Engine::Error>(result);
            EXPECT_EQ(error.localizedDescription, row.expected);
            EXPECT_EQ(error.domain, "VLR");
            EXPECT_EQ(error.code, -1);
        }
    }
    const auto vote = Engine::voteReply(1, 5, 2, 3, strdup(""));
    EXPECT_TRUE(vote.ok);
    EXPECT_EQ(vote.userVote, std::nullopt);
    EXPECT_EQ(vote.score, 3);
    EXPECT_EQ(Engine::voteReply(1, 5, 2, 3, strdup("up")).userVote, std::optional<std::string>("up"));
    EXPECT_FALSE(Engine::voteReply(0, 0, 0, 0, nullptr).ok);
}

VLRSharedStrandInfo* heapStrands(int count) {
    auto* records = static_cast<VLRSharedStrandInfo*>(calloc(static_cast<size_t>(count), sizeof(VLRSharedStrandInfo)));
    for (int i = 0; i < count; ++i) {
        VLRSharedStrandInfo& r = records[i];
        r.slug = strdup(("s" + std::to_string(i)).c_str());
        r.title = strdup("T");
        r.description = strdup("");
        r.previewUrl = strdup("");
        r.author = strdup("A");
        r.upvotes = r.score = i;
        r.createdAt = strdup("today");
        r.userVote = strdup("");
    }
    return records;
}

TEST(CommunityReplies, FeedPagesAreConvertedInOrderAndEveryArrayIsReleased) {
    const auto page = VeloranEngine::feedReply(1, heapStrands(3), 3, 7);
    ASSERT_EQ(page.strands.size(), 3u);
    EXPECT_EQ(page.strands[2].slug, "s2");
    EXPECT_EQ(page.totalPages, 7);
    // ok with no records: an empty page with the reported total.
    const auto none = VeloranEngine::feedReply(1, nullptr, 0, 4);
    EXPECT_TRUE(none.strands.empty());
    EXPECT_EQ(none.totalPages, 4);
    // A failure that carries records anyway releases them.
    EXPECT_TRUE(VeloranEngine::feedReply(0, heapStrands(2), 2, 0).strands.empty());
}

}  // namespace
}  // namespace clienttest
