/*
 * Turns a link into loaded nodes in two stages: strandSlug cuts the link down to a checked slug,
 * then handleURL hands that slug to LibraryService, whose callback loads the document through
 * ConfigService before calling onStrandFetched. A refused link ends in the first stage, so
 * handleURL returns false and onStrandFetched is not called.
 */
#include "engine/workspace/URLSchemeHandler.h"

#include "engine/model/Identifiers.h"
#include "engine/persistence/LibraryService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/net/HttpsClient.h"

namespace {

const std::string Scheme = "veloran://";
const std::string StrandsPath = "strands/";

}  // namespace

URLSchemeHandler& URLSchemeHandler::shared() {
    static URLSchemeHandler handler;
    return handler;
}

std::string URLSchemeHandler::strandSlug(const std::string& url) {
    // The match is exact and case-sensitive; a link shorter than the scheme compares unequal, so
    // the substr below stays in range.
    if (url.compare(0, Scheme.size(), Scheme) != 0) {
        logFormatted("URLSchemeHandler: Invalid URL scheme, expected veloran://");
        return {};
    }
    const std::string rest = url.substr(Scheme.size());
    if (rest.compare(0, StrandsPath.size(), StrandsPath) != 0) {
        logFormatted("URLSchemeHandler: Unknown URL path: %s", rest.c_str());
        return {};
    }
    std::string slug = rest.substr(StrandsPath.size());
    // With no '?' or '/', find gives npos and substr keeps everything. "abc-123?ref=a/b" becomes
    // "abc-123"; "/abc" becomes empty and is refused below.
    slug = slug.substr(0, slug.find('?'));
    slug = slug.substr(0, slug.find('/'));
    if (slug.empty()) {
        logFormatted("URLSchemeHandler: Empty slug in URL");
        return {};
    }
    if (!net::isValidSlug(slug)) {
        logFormatted("URLSchemeHandler: Invalid slug in URL");
        return {};
    }
    return slug;
}

bool URLSchemeHandler::handleURL(const std::string& url) {
    logFormatted("URLSchemeHandler: Processing URL: %s", url.c_str());
    const std::string slug = strandSlug(url);
    if (slug.empty()) return false;
    logFormatted("URLSchemeHandler: Fetching strand with slug: %s", slug.c_str());
    // The slug is captured by copy because the local may be gone when the callback runs.
    LibraryService::getInstance()->fetchSharedStrand(
        slug, [this, slug](bool success, const std::string& strand, const std::string& title, const std::string& error) {
            if (!success) {
                logFormatted("URLSchemeHandler: Failed to fetch strand: %s", error.c_str());
                // Calling an empty std::function throws, so an unset onStrandFetched is skipped.
                if (onStrandFetched) onStrandFetched(slug, false, error);
                return;
            }
            logFormatted("URLSchemeHandler: Successfully fetched strand '%s'", title.c_str());
            // A fetched document is outside input: its sources open no local file.
            const auto ids = ConfigService::getInstance()->loadStrandFromJson(strand, true);
            if (!ids.empty()) logFormatted("URLSchemeHandler: Loaded strand with %zu nodes", ids.size());
            if (onStrandFetched) onStrandFetched(slug, true, "");
        });
    return true;
}
