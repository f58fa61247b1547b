// Every shader kind as the engine presents it, compared byte for byte with KindsGolden.txt: the
// display names, the factory's rows and what it makes (class, type, program, inputs, the saved
// document fresh and after a save and load through the graph), the table rows behind the table
// kinds, the settings kinds, the catalogue lists, the generator source types and the bridge's
// lists of effects and generator sources. The file holds what the engine made before its kinds
// became records; a change to it is a change users see in what they save, load or browse.
//
// VLR_WRITE_GOLDEN=<file> writes what this build produces to that file instead of comparing.
#include <cxxabi.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <typeinfo>

#include "engine/model/OscillationService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/TableShader.h"
#include "engine/shaders/settings/SettingsFactory.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "tests/engine/graph/GraphTestSupport.h"

using namespace graphtest;

namespace {

std::string className(const void* object, const std::type_info& type) {
    if (!object) return "none";
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 ? name : type.name();
    std::free(name);
    return result;
}

std::string text(const char* value) { return value ? std::string("\"") + value + "\"" : "null"; }

// A document with the random parts of its ids masked: fresh node ids and the eight hex digits
// that end parameter ids.
std::string masked(const nlohmann::json& document) {
    static const std::regex uuid("\"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\"");
    static const std::regex randomSuffix("-[0-9a-f]{8}\"");
    return std::regex_replace(std::regex_replace(document.dump(), uuid, "\"<uuid>\""), randomSuffix, "-########\"");
}

void forget(const std::shared_ptr<Shader>& shader) {
    if (!shader || !shader->shaderSettings) return;
    OscillationService::getInstance()->removeOscillators(shader->shaderSettings->parameters);
    ParameterService::getInstance()->removeParameters(shader->shaderSettings->parameters);
}

// Sets every listed parameter a quarter into its range and switches every oscillator on, so that
// a save and load shows what each kind keeps.
void moveEverything(const std::shared_ptr<Shader>& shader) {
    for (const auto& p : shader->shaderSettings->parameters) {
        if (!p) continue;
        p->setValue(p->min + (p->max - p->min) * 0.25f);
        if (p->type == ParameterType::color) p->setColor({0.25f, 0.5f, 0.75f, 1.0f});
        if (p->type == ParameterType::text) p->setStringValue("golden");
    }
    for (const auto& oscillator : shader->shaderSettings->oscillators) {
        if (oscillator && oscillator->enabled) oscillator->enabled->setValue(1.0f);
        auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(oscillator);
        if (!waveform) continue;
        waveform->frequency->setValue(2.0f);
        waveform->waveShape->setValue(3.0f);
    }
}

// A loaded node's document; its optional post-effects (kinds of their own, each described with
// its type) only by type and switch.
std::string loadedDocument(const std::shared_ptr<Shader>& shader) {
    nlohmann::json document = shader->serialize();
    std::string optional;
    if (auto it = document.find("optionalShaders"); it != document.end()) {
        for (const auto& entry : *it) optional += " " + entry["type"].dump() + (entry["enabled"].get<bool>() ? "+" : "-");
        document.erase(it);
    }
    return masked(document) + "\n  optional" + optional;
}

void describeProgram(std::ostream& out, const Shader& shader) {
    auto& node = const_cast<Shader&>(shader);
    out << "  made " << className(&shader, typeid(shader)) << " type " << node.type() << " name \"" << node.name()
        << "\" program \"" << node.shaderFileName() << "\" inputs " << node.inputCount() << " settings \""
        << node.shaderSettings->name << "\"\n";
    out << "  listed";
    for (const auto& p : node.shaderSettings->parameters) out << " \"" << (p ? p->name : "") << "\"";
    out << "\n  oscillators";
    for (const auto& o : node.shaderSettings->oscillators)
        out << " \"" << (o && o->parameter ? o->parameter->name : "") << "\"";
    out << "\n";
}

void describeTableRow(std::ostream& out, const TableKind& row) {
    out << "  table stem " << text(row.stem) << " title " << text(row.title) << " clock "
        << static_cast<int>(row.clock) << " " << text(row.clockParameter) << " inputs " << row.inputs
        << " flags " << row.flags << " audio " << text(row.audioSwitch) << " overlay " << text(row.overlaySwitch)
        << "\n  uniforms " << text(row.uniforms) << "\n  panel " << text(row.panel) << "\n  sends";
    for (const TableUniform& u : tableUniforms(row))
        out << " " << u.name << ":" << static_cast<int>(u.type) << "[" << u.arraySize << "]";
    out << "\n";
}

class KindsGoldenTest : public GraphTest {
protected:
    void describeKinds(std::ostream& out) {
        for (int type = -1; type <= 190; ++type) {
            out << "type " << type << " \"" << shaderTypeName(type) << "\"\n";
            const ShaderKind* kind = findShaderKind(type);
            if (kind && kind->className) {
                // The factory's name for the settings: their own, unless it is the name passed.
                const bool own = kind->ownName && (!kind->takesName || std::string(kind->ownName) != kind->name);
                out << "  row " << text(kind->shaderClass().c_str()) << " " << text(kind->settingsClass().c_str())
                    << " " << text(own ? kind->ownName : nullptr) << (kind->classes.shader ? " maker" : " table")
                    << "\n";
            }
            if (kind && kind->program.stem) describeTableRow(out, kind->program);
            const bool canMake = chainer().canMakeShader(type);
            auto shader = chainer().makeShader(type, "golden-node", nlohmann::json(0));
            ASSERT_EQ(canMake, static_cast<bool>(shader)) << type;
            if (!shader) continue;
            describeProgram(out, *shader);
            out << "  fresh " << masked(shader->serialize()) << "\n";
            moveEverything(shader);
            const nlohmann::json saved = shader->serialize();
            forget(shader);
            chainer().loadShaders(nlohmann::json{{"golden-node", saved}});
            auto loaded = chainer().shaderForId("golden-node");
            ASSERT_TRUE(loaded) << type;
            out << "  saved " << masked(saved) << "\n  loaded " << loadedDocument(loaded) << "\n";
            reset();
        }
    }

    // By class name: the lookup's order is its own affair.
    void describeSettingsKinds(std::ostream& out) {
        std::set<std::string> lines;
        for (const auto& kind : shaderSettingsKinds())
            lines.insert("  " + std::string(kind.className) + (kind.takesName ? " takes a name" : " names itself"));
        out << "settings kinds " << shaderSettingsKinds().size() << "\n";
        for (const auto& line : lines) out << line << "\n";
    }

    void describeCatalogue(std::ostream& out) {
        const auto& lists = chainer().availableShaders;
        for (int category = 0; category < ShaderCategoryCount; ++category) {
            out << "category " << category;
            for (const auto& entry : lists[static_cast<size_t>(category)])
                out << " " << entry->shaderType << ":\"" << entry->name << "\"";
            out << "\n";
        }
        out << "folders";
        for (const ShaderCategoryTable& table : shaderCategoryTables()) {
            out << " " << table.category << ":";
            for (ShaderType type : table.types) out << " " << type;
        }
        out << "\n";
    }

    void describeSourceTypes(std::ostream& out) {
        out << "offered";
        for (int sourceType : offeredShaderSourceTypes()) out << " " << sourceType;
        out << "\n";
        for (int sourceType = -2; sourceType <= 101; ++sourceType) {
            out << "source " << sourceType << " type " << shaderTypeForSourceType(sourceType) << " \""
                << shaderSourceTypeName(sourceType) << "\" \"" << shaderSourceTypeCategory(sourceType) << "\""
                << (isOfferedShaderSourceType(sourceType) ? " offered" : "") << " generator "
                << static_cast<int>(sourceGeneratorKind(sourceType)) << "\n";
            auto generator = makeSourceGenerator(sourceType);
            if (!generator) continue;
            describeProgram(out, *generator);
            out << "  fresh " << masked(generator->serialize()) << "\n";
            forget(generator);
        }
    }

    void describeBridge(std::ostream& out) {
        for (int category = -1; category <= ShaderCategoryCount; ++category) {
            int count = -1;
            VLRAvailableShaderInfo* infos = vlr_get_available_shaders(category, &count);
            out << "bridge effects " << category << " count " << count;
            for (int i = 0; i < count; ++i)
                out << " " << infos[i].id << ":\"" << infos[i].name << "\":" << text(infos[i].category) << ":"
                    << infos[i].shaderTypeRaw << ":" << infos[i].isFavorited;
            out << "\n";
            vlr_free_available_shader_infos(infos, count);
        }
        int count = -1;
        VLRAvailableShaderInfo* infos = vlr_get_available_shader_sources(&count);
        out << "bridge sources count " << count << "\n";
        for (int i = 0; i < count; ++i)
            out << "  " << infos[i].id << " \"" << infos[i].name << "\" " << text(infos[i].category) << " "
                << infos[i].shaderTypeRaw << " " << infos[i].isFavorited << "\n";
        vlr_free_available_shader_infos(infos, count);
    }
};

TEST_F(KindsGoldenTest, EveryKindIsWhatItWasByteForByte) {
    std::ostringstream out;
    ASSERT_NO_FATAL_FAILURE(describeKinds(out));
    describeSettingsKinds(out);
    describeCatalogue(out);
    describeSourceTypes(out);
    describeBridge(out);
    const std::string produced = out.str();

    if (const char* target = std::getenv("VLR_WRITE_GOLDEN")) {
        std::ofstream(target, std::ios::binary) << produced;
        GTEST_SKIP() << "wrote " << target;
    }
    std::ifstream file(VELORAN_SOURCE_DIR "/tests/engine/graph/KindsGolden.txt", std::ios::binary);
    ASSERT_TRUE(file.good()) << "KindsGolden.txt is missing";
    const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (produced == expected) return;
    // Name the first line that differs; the whole output goes beside the test program.
    std::istringstream a(expected), b(produced);
    std::string lineA, lineB;
    int number = 1;
    while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB) ++number;
    std::ofstream("KindsGolden.produced.txt", std::ios::binary) << produced;
    FAIL() << "line " << number << " differs (whole output in KindsGolden.produced.txt)\n  expected: " << lineA
           << "\n  produced: " << lineB;
}

}  // namespace
