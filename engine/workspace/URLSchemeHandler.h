#pragma once
// The engine's handler of veloran:// links: veloran://strands/<slug> fetches the shared strand of
// the slug from the community service and loads it into the graph on the engine thread. Any other
// link, and a slug that is not a plain slug (letters, digits, '_' and '-', at most 128), is
// refused with a log line and nothing is fetched.
#include <functional>
#include <string>

class URLSchemeHandler {
public:
    // (slug, success, error text); called on the engine thread after the fetch ended.
    std::function<void(const std::string&, bool, const std::string&)> onStrandFetched;

    // The process's handler (made on first use).
    static URLSchemeHandler& shared();

    // Checks the link and starts the fetch; returns at once. False when the link was refused.
    bool handleURL(const std::string& url);

    // The slug of a strands link, or empty when the link is not one (the reason is logged).
    static std::string strandSlug(const std::string& url);
};
