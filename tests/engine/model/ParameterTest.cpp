/*
 * Checks Parameter, which holds one value in three views (float, int and bool), together with its
 * JSON form and its driver. Setters refresh all three views, while JSON fields can set them one by
 * one, so the tests compare the views together after each step. Reading applies fields in order
 * and keeps what was read before an error. The driver tests go through the shared
 * ParameterService, which lists driven parameters, so they detach or remove what they attach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"

namespace {

using nlohmann::json;

// Takes all three views from the caller and derives none of them, because they may disagree
// legitimately: reading JSON can leave 0.5, 7 and false side by side.
void expectViews(const Parameter& p, float value, int intValue, bool boolValue) {
    EXPECT_FLOAT_EQ(p.value.load(), value);
    EXPECT_EQ(p.intValue.load(), intValue);
    EXPECT_EQ(p.boolValue.load(), boolValue);
}

TEST(Parameter, ConstructorsSetRangeColourAndId) {
    Parameter selector("Selector", ParameterType::int_);
    expectViews(selector, 0.0f, 0, false);
    EXPECT_EQ(selector.min, 0.0f);
    EXPECT_EQ(selector.max, 1.0f);
    EXPECT_EQ(selector.type, ParameterType::int_);
    EXPECT_EQ(selector.getColor(), (std::array<float, 4>{0, 0, 0, 1}));
    // Eight letters of "Selector", a dash and eight lowercase hex digits make 17; the search below
    // starts at index 9, just after the dash.
    ASSERT_EQ(selector.paramId.size(), 17u);
    EXPECT_EQ(selector.paramId.substr(0, 9), "Selector-");
    EXPECT_EQ(selector.paramId.find_first_not_of("0123456789abcdef", 9), std::string::npos) << selector.paramId;
    EXPECT_TRUE(selector.getStringValue().empty());
    EXPECT_TRUE(selector.getOptions().empty());

    // The plain constructor uses the > 0.0001 rule, the ranged one uses != 0.
    Parameter plain("Tiny", 0.00005f, ParameterType::standard);
    Parameter ranged("Tiny", 0.00005f, 0.0f, 1.0f);
    // 0.00005 lies between the two rules: it is not above 0.0001, yet it is not 0 either.
    EXPECT_FALSE(plain.boolValue.load());
    EXPECT_TRUE(ranged.boolValue.load());
    EXPECT_EQ(ranged.defaultValue, 0.00005f);

    // Even for the integer type the float keeps its fraction; only the integer view is cut to 2.
    Parameter count("Count", 2.9f, 0.0f, 10.0f, ParameterType::int_);
    expectViews(count, 2.9f, 2, true);
}

TEST(Parameter, ThreeViewRule) {
    struct Case {
        float value;
        int intValue;
        bool boolValue;
    };
    Parameter p("P", ParameterType::standard);
    // The integer view cuts towards zero, so -0.7 gives 0 and -3.5 gives -3. The boolean needs a
    // value above 0.0001, which makes every negative number false.
    for (const Case& c : {Case{-0.7f, 0, false}, Case{2.9f, 2, true}, Case{0.00005f, 0, false}, Case{-3.5f, -3, false}}) {
        p.setValue(c.value);
        expectViews(p, c.value, c.intValue, c.boolValue);
    }
    p.setIntValue(3);
    expectViews(p, 3.0f, 3, true);
    p.setIntValue(-2);
    expectViews(p, -2.0f, -2, false);
    p.setBoolValue(true);
    expectViews(p, 1.0f, 1, true);
    p.setBoolValue(false);
    expectViews(p, 0.0f, 0, false);

    // Values no int can hold stay defined.
    p.setValue(std::numeric_limits<float>::quiet_NaN());
    // Converting NaN or 1e20 straight to int is undefined in C++, so the setter must handle them
    // first: NaN becomes 0 and a value that is too large stops at the int maximum.
    EXPECT_EQ(p.intValue.load(), 0);
    p.setValue(1e20f);
    EXPECT_EQ(p.intValue.load(), std::numeric_limits<int>::max());

    Parameter withDefault("D", 0.25f, 0.0f, 1.0f);
    withDefault.setValue(0.9f);
    // Resetting refreshes every view, not just the float: 0.25 gives 0 and true.
    withDefault.resetToDefault();
    expectViews(withDefault, 0.25f, 0, true);
}

TEST(Parameter, SerializeWritesExactKeys) {
    Parameter p("Speed", 0.5f, 0.0f, 2.0f);
    json j = p.serialize();
    // Compares the whole object, so an extra or missing key fails too; there is no "stringValue"
    // while the string is empty. The numbers used here are exact in float, so they equal their
    // double literals.
    EXPECT_EQ(j, (json{{"name", "Speed"},
                       {"paramId", p.paramId},
                       {"midiDescriptor", ""},
                       {"value", 0.5},
                       {"intValue", 0},
                       {"boolValue", true},
                       {"favorited", false},
                       {"r", 0.0},
                       {"g", 0.0},
                       {"b", 0.0},
                       {"a", 1.0}}));

    p.setStringValue("hello");
    // A colour with all four channels at 0 counts as unset and its keys are left out. One channel
    // other than 0 is enough to write all four, as the alpha of 0.5 shows next.
    p.setColor({0, 0, 0, 0});
    p.favorited = true;
    j = p.serialize();
    EXPECT_EQ(j["stringValue"], "hello");
    EXPECT_EQ(j["favorited"], true);
    for (const char* k : {"r", "g", "b", "a"}) EXPECT_FALSE(j.contains(k)) << k;

    p.setColor({0, 0, 0, 0.5f});
    EXPECT_EQ(p.serialize()["a"], 0.5);
    // NaN is not equal to 0, so this colour counts as set.
    p.setColor({0, 0, 0, std::numeric_limits<float>::quiet_NaN()});
    EXPECT_TRUE(p.serialize().contains("r"));
    // A value of 0.3 is written as the nearest float widened, not as 0.3.
    p.setValue(0.3f);
    EXPECT_EQ(p.serialize()["value"].get<double>(), static_cast<double>(0.3f));
}

TEST(Parameter, DeserializeCases) {
    Parameter p("Speed", ParameterType::standard);
    // A bare number works like setValue and refreshes all three views.
    p.deserialize(json(2.7));
    expectViews(p, 2.7f, 2, true);

    // "value" sets all the views first, then "intValue" overrides only its own: the integer
    // becomes 7 while the float stays 0.5 and the boolean true.
    p.deserialize(json{{"value", 0.5}, {"intValue", 7}});
    expectViews(p, 0.5f, 7, true);

    p.deserialize(json{{"boolValue", false}});
    expectViews(p, 0.5f, 7, false);

    p.deserialize(json{{"value", true}});  // a boolean reads as a number
    expectViews(p, 1.0f, 1, true);

    p.deserialize(json{{"stringValue", "t"}, {"midiDescriptor", "0:Bus:176:1:21:$"}, {"paramId", "Speed-00000000"},
                       {"r", 0.1}, {"g", 0.2}, {"b", 0.3}, {"a", 0.4}, {"favorited", true}});
    EXPECT_EQ(p.getStringValue(), "t");
    EXPECT_EQ(p.midiDescriptor, "0:Bus:176:1:21:$");
    EXPECT_EQ(p.paramId, "Speed-00000000");
    EXPECT_EQ(p.getColor(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(p.favorited.load());

    // Round trip.
    Parameter copy("Speed", ParameterType::standard);
    // The document includes the id, so the copy takes over the original's id and both serialize
    // alike.
    copy.deserialize(p.serialize());
    EXPECT_EQ(copy.serialize(), p.serialize());

    // Other JSON types change nothing.
    for (const json& ignored : {json(nullptr), json(true), json("text"), json::array({1, 2})}) {
        EXPECT_NO_THROW(p.deserialize(ignored));
        expectViews(p, 1.0f, 1, true);
    }
}

TEST(Parameter, DeserializeStopsAtWronglyTypedField) {
    Parameter p("Speed", ParameterType::standard);
    // Caught by hand because the message is compared too. The text is the JSON library's own, so a
    // change of its wording would fail this test.
    try {
        p.deserialize(json{{"value", 0.75}, {"boolValue", 1}});
        FAIL() << "expected a type error";
    } catch (const json::type_error& e) {
        EXPECT_STREQ(e.what(), "[json.exception.type_error.302] type must be boolean, but is number");
    }
    // There is no rollback: fields applied before the error keep their new values.
    EXPECT_FLOAT_EQ(p.value.load(), 0.75f);  // read before the bad field

    EXPECT_THROW(p.deserialize(json{{"value", "x"}}), json::type_error);
    EXPECT_THROW(p.deserialize(json{{"r", 1.0}, {"g", 1.0}}), json::type_error);  // "b" and "a" read as null
    EXPECT_THROW(p.deserialize(json{{"paramId", 5}}), json::type_error);
}

TEST(Parameter, NonFiniteNumbersAreNeverWrittenAndReadAsKeepTheCurrentValue) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        Parameter p("Speed", 0.5f, 0.0f, 2.0f);
        p.setValue(bad);
        p.setColor({bad, 0.2f, 0.3f, bad});
        const json j = p.serialize();
        EXPECT_EQ(j["value"], 0.5) << bad;  // the default value stands in
        EXPECT_EQ(j["r"], 0.0) << bad;
        EXPECT_EQ(j["a"], 0.0) << bad;
        // The JSON library prints NaN and infinity as null, so searching the text catches a
        // non-finite number in any field.
        EXPECT_EQ(j.dump().find("null"), std::string::npos) << j.dump();
    }

    // Null (what a NaN used to be written as) and numbers beyond the float range keep the
    // current value; the fields after them are still read.
    struct Case {
        const char* name;
        json document;
    };
    // The largest float is about 3.4e38, so -3.5e38, 4e38 and 1e39 are valid doubles that don't
    // fit. The "boolValue" in each object is a marker: it turns false only if reading went on past
    // the bad field.
    const Case cases[] = {
        {"null value", json{{"value", nullptr}, {"boolValue", false}}},
        {"value beyond float", json{{"value", 1e300}, {"boolValue", false}}},
        {"negative value beyond float", json{{"value", -3.5e38}, {"boolValue", false}}},
        {"bare number beyond float", json(1e39)},
        {"null int value", json{{"intValue", nullptr}, {"boolValue", false}}},
        {"null colour channels", json{{"r", nullptr}, {"g", 0.25}, {"b", 1e300}, {"a", 0.5}, {"boolValue", false}}},
        {"parsed beyond float", json::parse(R"({"value": 4e38, "boolValue": false})")},
    };
    for (const Case& c : cases) {
        Parameter p("Speed", 0.5f, 0.0f, 2.0f);
        // Differs from the default of 0.5, so that keeping the current value can't be mistaken for
        // falling back to the default.
        p.setValue(1.5f);
        p.setColor({0.1f, 0.2f, 0.3f, 0.4f});
        ASSERT_NO_THROW(p.deserialize(c.document)) << c.name;
        EXPECT_EQ(p.value.load(), 1.5f) << c.name;
        EXPECT_EQ(p.intValue.load(), 1) << c.name;
        // The bare number has no fields to read, so its boolean stays true; every object case sets
        // it to false.
        EXPECT_EQ(p.boolValue.load(), !c.document.is_object()) << c.name;  // read after the bad field
        const auto color = p.getColor();
        EXPECT_EQ(color[0], 0.1f) << c.name;
        EXPECT_EQ(color[2], 0.3f) << c.name;
        EXPECT_EQ(color[1], c.document.contains("g") ? 0.25f : 0.2f) << c.name;
    }
}

TEST(Parameter, DriverFormula) {
    struct Case {
        float min, max, shift, scale, driver, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With a minimum of 0 the rows follow max * shift + (driver - 0.5) * scale: 10 * 0.5 + 0.3 * 1
    // = 5.3, and 10 * 0.5 + 0.5 * 2 = 6. When the range is reversed, as in 2 to 1, the minimum
    // wins. A NaN driver ends on the maximum.
    for (const Case& c : {Case{0, 10, 0.5f, 1, 0.8f, 5.3f}, Case{0, 10, 0.0f, 1, 0.5f, 0.0f}, Case{2, 1, 0.5f, 1, 0.9f, 2.0f},
                          Case{0, 10, 0.5f, 1, nan, 10.0f}, Case{0, 10, 0.5f, 2, 1.0f, 6.0f}}) {
        auto p = std::make_shared<Parameter>("Driven", 0.0f, c.min, c.max);
        auto driver = std::make_shared<Parameter>("Loudness", ParameterType::standard);
        // Creates the shift and scale sub-parameters, so they can be set only after this call.
        p->setDriver(driver);
        p->shift->setValue(c.shift);
        p->scale->setValue(c.scale);
        driver->setValue(c.driver);
        p->applyDriver();
        EXPECT_NEAR(p->value.load(), c.expected, 1e-5) << c.min << ".." << c.max << " driver " << c.driver;
        EXPECT_EQ(p->intValue.load(), static_cast<int>(c.expected));
        if (!std::isnan(c.driver)) {
            EXPECT_FLOAT_EQ(driver->value.load(), c.driver);  // never written
        }
        // Attaching put the parameter on the shared service's driven list; detaching keeps that
        // list clear of this row.
        p->removeDriver();
    }
}

TEST(Parameter, DriverAttachAndDetach) {
    auto* service = ParameterService::getInstance();
    auto p = std::make_shared<Parameter>("Driven", 0.0f, 0.0f, 10.0f);
    auto first = std::make_shared<Parameter>("Lows", ParameterType::standard);
    p->setDriver(first);
    p->shift->setValue(0.9f);
    p->setDriver(std::make_shared<Parameter>("Highs", ParameterType::standard));
    // Attaching a second driver must not list the parameter twice.
    EXPECT_EQ(std::count(service->drivenParameters.begin(), service->drivenParameters.end(), p), 1);
    EXPECT_FLOAT_EQ(p->shift->value.load(), 0.5f);  // a new driver starts from fresh sub-parameters
    EXPECT_FLOAT_EQ(p->scale->value.load(), 1.0f);
    EXPECT_EQ(p->shift->name, "shift");
    EXPECT_EQ(p->scale->max, 2.0f);

    p->driver->setValue(0.8f);
    // The service applies the driver of each listed parameter: 10 * 0.5 + (0.8 - 0.5) * 1 = 5.3.
    service->update();
    EXPECT_NEAR(p->value.load(), 5.3f, 1e-5);

    p->removeDriver();
    EXPECT_FALSE(p->driver || p->shift || p->scale);
    EXPECT_EQ(std::count(service->drivenParameters.begin(), service->drivenParameters.end(), p), 0);
    EXPECT_NEAR(p->value.load(), 5.3f, 1e-5);  // stays where the driver left it

    // Short ids and missing drivers are skipped.
    auto shortId = std::make_shared<Parameter>("x", 0.0f, 0.0f, 10.0f);
    shortId->setDriver(std::make_shared<Parameter>("Mids", ParameterType::standard));
    // The id is shortened only after attaching, so the driver and its sub-parameters are all in
    // place and the id alone makes applyDriver skip. Otherwise the value would become 10 * 0.5 +
    // 0.5 = 5.5.
    shortId->paramId = "x-abc";
    shortId->driver->setValue(1.0f);
    shortId->applyDriver();
    EXPECT_EQ(shortId->value.load(), 0.0f);
    // Clears the driver directly, without removeDriver, so the parameter stays on the driven list
    // with nothing to follow and update() has to cope with that.
    shortId->driver.reset();
    EXPECT_NO_THROW(service->update());
    service->removeParameters({shortId});

    // Without a shared owner the driver operations raise bad_weak_ptr.
    Parameter unowned("Loose", ParameterType::standard);
    // Attaching needs a shared pointer to the parameter itself for the driven list, and an object
    // on the stack has no shared owner to provide one.
    EXPECT_THROW(unowned.setDriver(first), std::bad_weak_ptr);
}

}  // namespace
