// Which links name a shared strand, and which are ignored.
#include <gtest/gtest.h>

#include "app/shell/SharedStrandLinks.h"

// Each row pairs a link with the exact result expected of strandSlugFromLink, so a new rule about
// links needs only a new row.
TEST(SharedStrandLinksTest, TakesTheSlugAfterTheHostAndIgnoresTheRest) {
    struct Case {
        std::string link;
        // Empty means the link is ignored; a link with nothing after the host must give this, not
        // an empty string.
        std::optional<std::string> slug;
    };
    // The longest slug accepted: 128 characters pass whole, while the row with one more expects no
    // slug rather than a shortened one.
    const std::string longest(128, 'a');
    // Separators count before decoding and characters after it: "abc123/more" ends at the slash
    // and gives "abc123", but "a%2Fb" decodes to "a/b" and is refused whole, not cut to "a".
    const std::vector<Case> cases = {
        {"veloran://strands/abc123", "abc123"},
        {"veloran://strands/abc123/", "abc123"},
        {"veloran://strands/abc123?x=1", "abc123"},
        {"veloran://strands/abc123/more/parts", "abc123"},
        {"veloran://strands/abc123#top", "abc123"},
        {"veloran://strands/My_Strand-2", "My_Strand-2"},
        {"veloran://strands/%61bc", "abc"},  // percent-decoded first
        {"veloran://strands/" + longest, longest},
        // No slug.
        {"veloran://strands", std::nullopt},
        {"veloran://strands/", std::nullopt},
        {"veloran://strands?x=abc", std::nullopt},
        // Other scheme or host.
        {"veloran://other/abc123", std::nullopt},
        {"https://strands/abc123", std::nullopt},
        {"VELORAN://strands/abc123", std::nullopt},
        {"veloran://Strands/abc123", std::nullopt},
        {"veloran://user@strands/abc123", std::nullopt},
        {"veloran:strands/abc123", std::nullopt},
        // Slugs that could steer a request elsewhere, or are not slugs at all.
        {"veloran://strands/..", std::nullopt},
        {"veloran://strands/%2e%2e", std::nullopt},
        {"veloran://strands/a%2Fb", std::nullopt},
        {"veloran://strands/a%3Fb", std::nullopt},
        {"veloran://strands/a%00b", std::nullopt},
        {"veloran://strands/a%", std::nullopt},
        {"veloran://strands/a%4", std::nullopt},
        {"veloran://strands/a%zz", std::nullopt},
        {"veloran://strands/a b", std::nullopt},
        {"veloran://strands/caf\xC3\xA9", std::nullopt},
        {"veloran://strands/" + longest + "a", std::nullopt},
        {"veloran://strands/abc" + std::string(5000, 'x'), std::nullopt},
        {"", std::nullopt},
    };
    // EXPECT lets the remaining rows run after a mismatch; the link names the failing row, cut to
    // 80 characters because one exceeds 5000.
    for (const Case& c : cases) EXPECT_EQ(strandSlugFromLink(c.link), c.slug) << c.link.substr(0, 80);
}
