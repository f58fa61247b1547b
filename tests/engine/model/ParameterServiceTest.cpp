/*
 * Exercises the registry that finds parameters by id and the collections kept beside it: driven
 * and in-use parameters, favourites and stage shaders. The fixture owns a separate service, so its
 * tests can't disturb each other, whereas the link service at the end is a shared instance that
 * must be left empty. Toggles change a set and notify subscribers, config() writes the collections
 * as JSON, and loadConfig() reads them back, replacing some and merging others. Loading applies
 * each part as it is read, so an error leaves the earlier parts in place.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/model/ParameterService.h"

namespace {

using nlohmann::json;

struct ParameterServiceTest : testing::Test {
    ParameterService service;

    // Returns the parameter because its id is generated, so tests must take it from the object.
    // The settings name is kept since a favourite's record shows it next to the parameter's own
    // name.
    std::shared_ptr<Parameter> registered(const std::string& name, const std::string& settingsName = "Blend") {
        auto p = std::make_shared<Parameter>(name, 0.5f, 0.0f, 1.0f);
        p->settingsName = settingsName;
        service.addParameter(p);
        return p;
    }
};

TEST_F(ParameterServiceTest, RegistryAddGetAndRemove) {
    auto a = registered("Speed");
    auto b = registered("Mix");
    EXPECT_EQ(service.getParameter(a->paramId), a);
    EXPECT_FALSE(service.getParameter("nothing"));

    // Nulls are reported on standard output and not thrown, so the output is captured. The
    // expected text is exact: one line for the null add and one for the lookup of a key that holds
    // null.
    testing::internal::CaptureStdout();
    service.addParameter(nullptr);
    service.parameters["hole"] = nullptr;
    EXPECT_FALSE(service.getParameter("hole"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to add null parameter\nRequesting a deleted Parameter\n");

    // A parameter added with its favourite flag set becomes a favourite.
    auto favourite = std::make_shared<Parameter>("Fav", ParameterType::standard);
    // The flag counts here because it is set before addParameter; setting it on a parameter that
    // is already registered does not make a favourite.
    favourite->favorited = true;
    service.addParameter(favourite);
    EXPECT_TRUE(service.isFavoriteParameter(favourite));

    service.addDrivenParameter(a);
    service.addDrivenParameter(a);
    service.addDrivenParameter(b);
    // Three adds leave two entries, because adding the same parameter again is ignored.
    EXPECT_EQ(service.drivenParameters.size(), 2u);
    service.markParameterInUse(a);
    // One call has to clear the parameter from the registry, the driven list and the in-use set; a
    // leftover in any of them would keep a removed parameter in play. A null in the list is
    // skipped.
    service.removeParameters({a, nullptr});
    EXPECT_FALSE(service.getParameter(a->paramId));
    EXPECT_EQ(service.getParameter(b->paramId), b);
    EXPECT_EQ(service.drivenParameters, (std::vector<std::shared_ptr<Parameter>>{b}));
    EXPECT_TRUE(service.parametersInUse.empty());

    service.removeDrivenParameter(a);  // not driven: nothing happens
    service.removeDrivenParameter(b);
    EXPECT_TRUE(service.drivenParameters.empty());
}

// Marks gather in a set, so three marks make one entry. update() then empties the set and lowers
// the flag, which means that whoever uses a parameter must mark it again every frame.
TEST_F(ParameterServiceTest, InUseMarksLastOneFrame) {
    auto p = registered("Speed");
    for (int i = 0; i < 3; ++i) service.markParameterInUse(p);
    EXPECT_EQ(service.parametersInUse.size(), 1u);
    EXPECT_TRUE(p->inUse);
    service.update();
    EXPECT_FALSE(p->inUse);
    EXPECT_TRUE(service.parametersInUse.empty());
}

TEST_F(ParameterServiceTest, FavouriteParameters) {
    auto p = registered("Speed");
    p->favorited = true;  // the flag alone does not make a favourite
    EXPECT_FALSE(service.isFavoriteParameter(p));

    auto record = service.addFavoriteParameter(p);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->settingsName, "Blend");
    EXPECT_EQ(record->name, "Speed");
    EXPECT_TRUE(service.isFavoriteParameter(p));

    // A removed parameter stays a favourite until the favourite itself is removed.
    service.removeParameters({p});
    // Removing a parameter from the registry does not touch the favourites, so the record is still
    // written out.
    EXPECT_EQ(service.config()["favoriteParameters"].size(), 1u);
    // Takes the record away and also lowers the flag on the parameter, so that the two agree
    // again.
    service.removeFavoriteParameter(p);
    EXPECT_FALSE(p->favorited.load());
    EXPECT_FALSE(service.isFavoriteParameter(p));

    // Adding, querying and removing null all print the same message, hence three equal lines.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(service.addFavoriteParameter(nullptr));
    EXPECT_FALSE(service.isFavoriteParameter(nullptr));
    service.removeFavoriteParameter(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Attempting to add null parameter\nAttempting to add null parameter\nAttempting to add null parameter\n");
}

TEST_F(ParameterServiceTest, TogglesChangeTheSetsAndNotify) {
    int notifications = 0;
    // The subscription lasts as long as this object, so it has to be held in a variable; the
    // callback refers to the local counter declared before it.
    observable::unique_subscription sub = service.subject.subscribe([&] { ++notifications; });
    service.toggleFavoriteShader(12);
    EXPECT_TRUE(service.isFavoriteShader(12));
    service.toggleFavoriteShader(12);
    EXPECT_FALSE(service.isFavoriteShader(12));
    service.toggleFavoriteSource(1002);
    EXPECT_TRUE(service.isFavoriteSource(1002));
    service.toggleStageShader("node-a");
    EXPECT_TRUE(service.isStageShader("node-a"));
    // Four toggles, four notifications: shader 12 counts twice, because switching off notifies
    // just like switching on.
    EXPECT_EQ(notifications, 4);
    service.removeStageShader("node-a");
    EXPECT_FALSE(service.isStageShader("node-a"));
    EXPECT_EQ(notifications, 4);  // removal neither saves nor notifies
}

TEST_F(ParameterServiceTest, ConfigSectionForm) {
    // All four keys are written even when empty. This matters for reading back, since loadConfig
    // raises an error when the favourite parameters or shaders are missing.
    EXPECT_EQ(service.config(), (json{{"favoriteParameters", json::array()},
                                      {"favoriteShaders", json::array()},
                                      {"favoriteSources", json::array()},
                                      {"stageShaders", json::array()}}));
    auto b = registered("Mix");
    auto a = registered("Amount");
    // Generated ids would make the order unpredictable, so fixed ones are set before the
    // favourites are added. "Mix" is added first but is written second, because the records come
    // out ordered by id.
    b->paramId = "b-00000000";
    a->paramId = "a-00000000";
    service.addFavoriteParameter(b);
    service.addFavoriteParameter(a);
    a->paramId = "a-11111111";  // the record reads the parameter's current id
    // Shaders, sources and stage names are toggled out of order on purpose: they are kept in
    // sorted sets, so 30, 4, 17 is written as 4, 17, 30.
    for (int type : {30, 4, 17}) service.toggleFavoriteShader(type);
    for (int code : {1005, 3}) service.toggleFavoriteSource(code);
    for (const char* id : {"zeta", "Alpha", "beta"}) service.toggleStageShader(id);
    EXPECT_EQ(service.config(),
              (json{{"favoriteParameters",
                     {{{"settingsName", "Blend"}, {"name", "Amount"}, {"paramId", "a-11111111"}},
                      {{"settingsName", "Blend"}, {"name", "Mix"}, {"paramId", "b-00000000"}}}},
                    {"favoriteShaders", {4, 17, 30}},
                    {"favoriteSources", {3, 1005}},
                    {"stageShaders", {"Alpha", "beta", "zeta"}}}));
}

TEST_F(ParameterServiceTest, LoadingAFullConfiguration) {
    // The parameter's own settings name differs from the stored one, so the checks can tell which
    // of the two ends up in the record.
    auto speed = registered("Speed", "Own Name");
    auto kept = registered("Kept");
    service.addFavoriteParameter(kept);
    service.toggleStageShader("existing");
    // Shader 99 and source 7 are there to be lost: a full load replaces these two sets, while
    // favourite parameters and stage shaders are merged with what was there.
    service.toggleFavoriteShader(99);
    service.toggleFavoriteSource(7);

    // Of the three stored favourites only the first matches a registered id. The second names an
    // unknown id and the third has none; both are passed over without an error.
    service.loadConfig(json{{"favoriteParameters",
                             {{{"settingsName", "Stored"}, {"name", "Stored Speed"}, {"paramId", speed->paramId}},
                              {{"settingsName", "X"}, {"name", "Gone"}, {"paramId", "Gone-00000000"}},
                              {{"settingsName", "X"}, {"name", "No id"}}}},
                            {"favoriteShaders", {5, 6}},
                            {"stageShaders", {"loaded"}}});
    EXPECT_TRUE(speed->favorited.load());
    ASSERT_TRUE(service.favoriteParameters.count(speed->paramId));
    EXPECT_EQ(service.favoriteParameters[speed->paramId]->settingsName, "Stored");
    EXPECT_EQ(service.favoriteParameters[speed->paramId]->name, "Stored Speed");
    EXPECT_TRUE(service.isFavoriteParameter(kept));
    // One is the favourite made before loading, the other the stored one that matched.
    EXPECT_EQ(service.favoriteParameters.size(), 2u);  // the unknown id is dropped
    EXPECT_EQ(service.favoriteShaders, (std::set<int>{5, 6}));
    EXPECT_TRUE(service.favoriteSources.empty());  // no "favoriteSources": emptied
    EXPECT_EQ(service.stageShaders, (std::set<std::string>{"existing", "loaded"}));

    service.loadConfig(json{{"favoriteParameters", json::array()}, {"favoriteShaders", json::array()},
                            {"favoriteSources", {1000}}, {"stageShaders", json::array()}});
    EXPECT_EQ(service.favoriteSources, (std::set<int>{1000}));

    // The sources loaded just above serve as the witness: had null been treated as an empty
    // section, they would be gone.
    service.loadConfig(json(nullptr));  // not an object: nothing at all
    EXPECT_EQ(service.favoriteSources, (std::set<int>{1000}));
}

// A strand's section adds its favourite parameters and stage shaders but leaves the user's
// favourite shaders and sources as they are.
TEST_F(ParameterServiceTest, LoadingAStrandKeepsFavouriteShadersAndSources) {
    auto speed = registered("Speed");
    service.toggleFavoriteShader(42);
    service.toggleFavoriteSource(1003);
    const json strandSection{{"favoriteParameters", {{{"settingsName", "S"}, {"name", "Speed"}, {"paramId", speed->paramId}}}},
                             {"favoriteShaders", {1}},
                             {"favoriteSources", json::array()},
                             {"stageShaders", {"strand-node"}}};
    service.loadConfig(strandSection, ParameterService::DocumentKind::strand);
    EXPECT_EQ(service.favoriteShaders, (std::set<int>{42}));
    EXPECT_EQ(service.favoriteSources, (std::set<int>{1003}));
    EXPECT_TRUE(service.isFavoriteParameter(speed));
    EXPECT_TRUE(service.isStageShader("strand-node"));

    // The same section is loaded again as a full document, so the different outcome comes from the
    // document kind alone: 42 gives way to 1 and the empty source list now empties the set.
    service.loadConfig(strandSection, ParameterService::DocumentKind::full);
    EXPECT_EQ(service.favoriteShaders, (std::set<int>{1}));
    EXPECT_TRUE(service.favoriteSources.empty());
}

TEST_F(ParameterServiceTest, MalformedSectionsRaiseTypeErrors) {
    auto speed = registered("Speed");
    // Valid by itself; placed before the number 3 in one of the arrays below, it shows that
    // elements read before an error are kept.
    const json goodElement{{"settingsName", "S"}, {"name", "Speed"}, {"paramId", speed->paramId}};
    // Missing required keys raise the same type_error as wrongly typed values. The last entry has
    // no favourite sources, which is allowed, so reading gets as far as the stage shaders and
    // fails on the number there.
    const json bad[] = {
        json::object(),                                                           // no favoriteParameters
        json{{"favoriteParameters", json::array()}},                              // no favoriteShaders
        json{{"favoriteParameters", json::array()}, {"favoriteShaders", {"x"}}},  // not an int
        json{{"favoriteParameters", {goodElement, 3}}},                           // element not an object
        json{{"favoriteParameters", {{{"paramId", speed->paramId}}}}},            // no names
        json{{"favoriteParameters", json::array()}, {"favoriteShaders", json::array()}, {"stageShaders", {1}}},
    };
    // All sections go through the same service, so what one of them applied before failing is
    // still there for the check after the loop.
    for (const json& section : bad) EXPECT_THROW(service.loadConfig(section), json::type_error) << section.dump();
    // What was read before the error stays applied.
    EXPECT_TRUE(service.isFavoriteParameter(speed));
}

// The link copies the float alone and leaves the other views stale: the target reads 2.5 but its
// integer view stays 0, where setValue would have made it 2.
TEST(ParameterLinkService, CopiesOnlyTheFloatValue) {
    auto* links = ParameterLinkService::getInstance();
    EXPECT_TRUE(links->links.empty());
    auto target = std::make_shared<Parameter>("T", ParameterType::standard);
    auto source = std::make_shared<Parameter>("S", 2.5f, 0.0f, 5.0f);
    // The target comes first and the source second; swapping them would copy the wrong way.
    links->links["k"] = {target, source};
    links->update();
    // The instance is shared and outlives this test, so the link is taken out again.
    links->links.clear();
    EXPECT_FLOAT_EQ(target->value.load(), 2.5f);
    EXPECT_EQ(target->intValue.load(), 0);
}

}  // namespace
