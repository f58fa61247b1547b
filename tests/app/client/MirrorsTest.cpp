// The front end's copies of bridge records, built from records made in memory: text kinds, the
// fallbacks of enumerations, widening, null list entries, counts out of range, identity, the
// library-state rule and how MIDI descriptors read (Linux port names hold ':').
#include <gtest/gtest.h>

#include <functional>
#include <unordered_set>

#include "app/client/Mirrors.h"
#include "app/client/VeloranEngine.h"

namespace clienttest {
namespace {

// A literal as the char* a record holds; converters only read it.
char* literal(const char* text) { return const_cast<char*>(text); }

// ---------------------------------------------------------------------------------------------
// Enumerations

struct EnumRow {
    const char* what;
    std::function<int64_t(int)> convert;  // a record's raw value to the raw value of the case taken
    int raw;
    int64_t expected;
};

// Hides the enumeration type behind a plain function, so that a single table can hold rows for
// several enumerations. A row's int goes through fromRecordValue, which picks a case for any
// value, and rawValue turns that case back into a number to compare. The returned lambda captures
// nothing, so it can be kept in the table freely.
template <class E>
std::function<int64_t(int)> converter() {
    return [](int raw) { return rawValue(fromRecordValue<E>(raw)); };
}

// The fallback belongs to the enumeration and is not simply its zero case. Smoothing 4 and
// smoothing -1 both become 1, and connectable type 2 becomes 1, while wave shape 11 and bpm mode 5
// become 0.
TEST(MirrorEnumerations, ValuesOutOfRangeFallBackToTheirCase) {
    // Several rows sit on either side of an edge: wave shape 10 is kept and 11 falls back,
    // connection type 1 is kept and 2 falls back. An enumeration that gains a case moves its edge,
    // and the row just past the old edge has to move with it.
    const std::vector<EnumRow> rows = {
        {"parameter type 3", converter<ParameterInfo::ParameterType>(), 3, 3},
        {"parameter type 7", converter<ParameterInfo::ParameterType>(), 7, 0},
        {"parameter type -1", converter<ParameterInfo::ParameterType>(), -1, 0},
        {"wave shape 10", converter<WaveShape>(), 10, 10},
        {"wave shape 11", converter<WaveShape>(), 11, 0},
        {"wave shape -2", converter<WaveShape>(), -2, 0},
        {"connectable type 0", converter<ConnectableInfo::ConnectableType>(), 0, 0},
        {"connectable type 2", converter<ConnectableInfo::ConnectableType>(), 2, 1},
        {"connection type 1", converter<ConnectionInfo::ConnectionType>(), 1, 1},
        {"connection type 2", converter<ConnectionInfo::ConnectionType>(), 2, 0},
        {"connection type -1", converter<ConnectionInfo::ConnectionType>(), -1, 0},
        {"bpm mode 2", converter<BpmMode>(), 2, 2},
        {"bpm mode 5", converter<BpmMode>(), 5, 0},
        {"smoothing 3", converter<SmoothingMode>(), 3, 3},
        {"smoothing 4", converter<SmoothingMode>(), 4, 1},
        {"smoothing -1", converter<SmoothingMode>(), -1, 1},
        {"audio source 2", converter<AudioSourceType>(), 2, 2},
        {"audio source 3", converter<AudioSourceType>(), 3, 0},
    };
    for (const auto& row : rows) EXPECT_EQ(row.convert(row.raw), row.expected) << row.what;
}

// fromRawValue is the strict counterpart of fromRecordValue: a number outside the listed cases
// gives no value instead of a fallback. Wave shape 11 gives nullopt here, where the record
// converter gives 0.
TEST(MirrorEnumerations, ConstructionFromRawValuesAcceptsOnlyListedValues) {
    EXPECT_EQ(fromRawValue<WaveShape>(11), std::nullopt);
    EXPECT_EQ(fromRawValue<WaveShape>(10), WaveShape::moireOscillation);
    EXPECT_EQ(fromRawValue<SmoothingMode>(-1), std::nullopt);
    EXPECT_EQ(fromRawValue<VeloranEngine::ShaderCategory>(6), VeloranEngine::ShaderCategory::glitch);
    EXPECT_EQ(fromRawValue<VeloranEngine::ShaderCategory>(7), std::nullopt);
    // Eleven cases agree with the raw values 0 to 10 accepted above. The size is asserted before
    // front() and back() are read, because both are undefined on an empty list.
    ASSERT_EQ(allCases<WaveShape>().size(), 11u);
    EXPECT_EQ(allCases<WaveShape>().front(), WaveShape::sine);
    EXPECT_EQ(allCases<WaveShape>().back(), WaveShape::moireOscillation);
    EXPECT_EQ(displayName(WaveShape::moireOscillation), "Moire");
    EXPECT_EQ(displayName(WaveShape::exponentialSine), "Exp Sine");
    EXPECT_EQ(displayName(BpmMode::link), "Link");
    EXPECT_EQ(displayName(SmoothingMode::movingAverage), "Mov. Avg");
}

// ---------------------------------------------------------------------------------------------
// Graph and parameter records

VLRParameterInfo parameterRecord() {
    // The empty braces zero the whole record, so each text and list left unset below is null and
    // each flag left unset is 0. The tests depend on this for stringValue, driverName,
    // midiDescriptor, options and hasOscillator.
    VLRParameterInfo r{};
    r.id = literal("p-1");
    r.name = literal("Mix");
    r.value = 0.25f;
    r.minValue = -1.f;
    r.maxValue = 2.f;
    r.parameterType = 3;
    r.intValue = -5;
    // 7 here and 2 for hasMidiBinding are deliberately not 1: a flag has to be read as "not zero",
    // and a comparison with 1 would turn both into false.
    r.boolValue = 7;
    // Setting just the first and the last channel shows the order of the array: color[0] must
    // arrive as r and color[3] as a.
    r.color[0] = 0.1f;
    r.color[3] = 0.9f;
    r.oscillatorWaveShape = 10;
    r.hasMidiBinding = 2;
    return r;
}

TEST(ParameterMirror, CopiesWidensAndReadsFlags) {
    const ParameterInfo p = ParameterInfo::fromRecord(parameterRecord());
    EXPECT_EQ(p.id, "p-1");
    EXPECT_EQ(p.name, "Mix");
    // Exact comparison works for these floats because they are copied or widened without
    // arithmetic, and widening a float keeps its value. The expected numbers carry the f suffix
    // for the same reason: 0.1f and the double 0.1 differ.
    EXPECT_EQ(p.value, 0.25f);
    EXPECT_EQ(p.minValue, -1.f);
    EXPECT_EQ(p.maxValue, 2.f);
    EXPECT_EQ(p.parameterType, ParameterInfo::ParameterType::color);
    EXPECT_EQ(p.intValue, -5);
    EXPECT_TRUE(p.boolValue);
    EXPECT_TRUE(p.hasMidiBinding);
    EXPECT_FALSE(p.hasOscillator);
    EXPECT_EQ(p.color.r, 0.1f);
    EXPECT_EQ(p.color.a, 0.9f);
    EXPECT_EQ(p.oscillatorWaveShape, WaveShape::moireOscillation);
    // Null texts of the kinds "null gives empty" and "null gives absent".
    EXPECT_EQ(p.stringValue, "");
    // Absent and empty are different answers. A null driverName must stay distinguishable from a
    // driver whose name is empty, while stringValue has no such distinction and becomes "".
    EXPECT_EQ(p.driverName, std::nullopt);
    EXPECT_EQ(p.midiDescriptor, std::nullopt);
    EXPECT_TRUE(p.options.empty());
}

TEST(ParameterMirror, OptionsSkipNullEntriesAndIgnoreCountsBelowOne) {
    // The null entry stands in the middle, so a reader that stopped at the first null would lose
    // "B".
    char* options[] = {literal("A"), nullptr, literal("B")};
    struct Row {
        char** options;
        int count;
        std::vector<std::string> expected;
    };
    // The count is a number of slots and not of texts: 3 slots with one null give two options, and
    // 1 slot gives just "A". Counts of 0 and -1 give an empty list without touching the array, and
    // a null array gives an empty list even when the count says 3.
    const std::vector<Row> rows = {
        {options, 3, {"A", "B"}}, {options, 1, {"A"}}, {options, 0, {}}, {options, -1, {}}, {nullptr, 3, {}}};
    for (const auto& row : rows) {
        VLRParameterInfo r = parameterRecord();
        r.options = row.options;
        r.optionCount = row.count;
        EXPECT_EQ(ParameterInfo::fromRecord(r).options, row.expected) << "count " << row.count;
    }
}

TEST(GraphMirrors, RequiredTextsThatAreNullGiveEmptyAndBadUtf8IsReplaced) {
    // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
    // and 'b' is one. The byte 0xFF never occurs in UTF-8, so it has to come out as the
    // replacement character U+FFFD, which is the three bytes EF BF BD.
    VLRConnectionInfo cable{nullptr,
                            literal("a\xFF"
                                    "b"),
                            literal(""),
                            1,
                            0,
                            1};
    const ConnectionInfo c = ConnectionInfo::fromRecord(cable);
    EXPECT_EQ(c.id, "");
    EXPECT_EQ(c.startId,
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(c.endId, "");
    EXPECT_EQ(c.connectionType, ConnectionInfo::ConnectionType::source);
    EXPECT_EQ(c.inputSlot, 0);
    EXPECT_EQ(c.outputSlot, 1);

    // The same record shows two treatments of an unexpected number: shader type -3 is kept as it
    // is in shaderTypeRaw, whereas connectable type 2 falls back to source.
    VLRConnectableInfo node{literal("n"), nullptr, -3, 0, 2, 12.5f, -3.25f};
    const ConnectableInfo n = ConnectableInfo::fromRecord(node);
    EXPECT_EQ(n.name, "");
    EXPECT_EQ(n.shaderTypeRaw, -3);
    EXPECT_EQ(n.connectableType, ConnectableInfo::ConnectableType::source);
    EXPECT_EQ(n.posY, -3.25f);

    // The category keeps the difference between null and empty: a null text gives no category, an
    // empty text gives a category that is "". Thumbnail and image paths further down treat an
    // empty text as absent instead.
    VLRAvailableShaderInfo absent{literal("7"), literal("Feedback"), nullptr, 7, 1};
    VLRAvailableShaderInfo empty{literal("src_3"), literal("Plasma"), literal(""), 3, 0};
    EXPECT_EQ(AvailableShaderInfo::fromRecord(absent).category, std::nullopt);
    EXPECT_EQ(AvailableShaderInfo::fromRecord(empty).category, std::optional<std::string>(""));
    EXPECT_TRUE(AvailableShaderInfo::fromRecord(absent).isFavorited);

    // The wave shape in this record is -2, which falls back to sine, and the null text is the
    // connectable id.
    VLRActiveOscillatorInfo osc{literal("p"), literal("Mix"), literal("Blend"), nullptr, 1, 2.f, 0.f, 1.f, -2, 0.f, 1.f,
                                .5f};
    const ActiveOscillatorInfo o = ActiveOscillatorInfo::fromRecord(osc);
    EXPECT_EQ(o.connectableId, "");
    EXPECT_EQ(o.waveShape, WaveShape::sine);
    EXPECT_TRUE(o.enabled);
}

// Identity rests on the id, so a and b are equal although their values are 0.25 and 99. Code that
// needs to notice a changed value can't use == on these mirrors and has to compare the fields.
TEST(GraphMirrors, AreEqualAndHashAlikeByIdAlone) {
    VLRParameterInfo a = parameterRecord(), b = parameterRecord(), c = parameterRecord();
    b.value = 99.f;
    c.id = literal("p-2");
    EXPECT_EQ(ParameterInfo::fromRecord(a), ParameterInfo::fromRecord(b));
    EXPECT_NE(ParameterInfo::fromRecord(a), ParameterInfo::fromRecord(c));
    // An unordered set finds a duplicate only if equal elements also hash alike, so a size of 1
    // checks the hash and the equality together.
    std::unordered_set<ParameterInfo> set = {ParameterInfo::fromRecord(a), ParameterInfo::fromRecord(b)};
    EXPECT_EQ(set.size(), 1u);

    VLRSharedStrandInfo first{literal("slug"), literal("T"), literal(""), literal(""), literal(""), 1, 0, 1, 0, 0,
                             literal("now"),  literal("")};
    VLRSharedStrandInfo second = first;
    second.score = 40;
    EXPECT_EQ(SharedStrandInfo::fromRecord(first), SharedStrandInfo::fromRecord(second));
    // Audio driver options compare both fields.
    EXPECT_NE((AudioDriverOption{"Lows", 0}), (AudioDriverOption{"Lows", 1}));
}

// ---------------------------------------------------------------------------------------------
// Source control states

TEST(SourceStateMirrors, LibraryStateIsAbsentOnlyForTheAnswerAboutAnotherKind) {
    struct Row {
        VLRLibrarySourceState record;
        bool present;
        bool pending;
    };
    // Only the first row is absent: state 2, no progress, not paused and no clip id. Changing one
    // part of it is enough to make a state present, as the clip id does in the second row and
    // progress 0.5 in the third. A present state counts as pending for states 0 and 1 and not for
    // 2.
    const std::vector<Row> rows = {
        {{2, 0.f, false, nullptr}, false, false}, {{2, 0.f, false, literal("clip")}, true, false},
        {{2, 0.5f, false, nullptr}, true, false}, {{1, 0.25f, true, literal("clip")}, true, true},
        {{0, 0.f, false, nullptr}, true, true},
    };
    for (const auto& row : rows) {
        const auto state = LibrarySourceState::fromRecord(row.record);
        // Asserted, not expected, so that a wrong presence ends the test here; the branch below
        // reads the state only when there is one.
        ASSERT_EQ(state.has_value(), row.present) << row.record.state << " " << row.record.progress;
        if (state) {
            EXPECT_EQ(state->isDownloadPending(), row.pending);
        }
    }
    // rows[3] is the paused download at progress 0.25 with the id "clip". New rows should go after
    // it, or this index has to change.
    const auto paused = LibrarySourceState::fromRecord(rows[3].record);
    EXPECT_TRUE(paused->isPaused);
    EXPECT_EQ(paused->libraryFileId, std::optional<std::string>("clip"));
}

// A record that describes another kind gives no mirror, so the optional is tested before its
// fields are read. The icon records at the end show this in isolation: {1, 0, 2, ...} gives two
// icons and {0, 0, 2, ...} with the same lists gives nothing.
TEST(SourceStateMirrors, KindFlagsDecideAndListsSkipOrFillMissingTexts) {
    EXPECT_FALSE(FileSourceState::fromRecord(VLRFileSourceState{0.5f, 1, 0.2f, 9, 1, 1, 0, 1, 1, 30}));
    const auto file = FileSourceState::fromRecord(VLRFileSourceState{0.5f, 1, 0.2f, 9, 0, 1, 1, 1, 0, -4});
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->isPlaying && file->cacheAvailable && !file->useCachedMode && !file->isMuted);
    // Counts are carried over with their sign and are not clamped at 0.
    EXPECT_EQ(file->cachedFrameCount, -4);

    // Font names follow the rule of the parameter options: the null entry is skipped, so three
    // slots give two names.
    char* fonts[] = {literal("Inter"), nullptr, literal("Roboto")};
    EXPECT_FALSE(TextSourceState::fromRecord(VLRTextSourceState{literal("x"), 12, 0, 0, 0, 0, 3, fonts}));
    const auto text = TextSourceState::fromRecord(VLRTextSourceState{nullptr, 48, 1, 0.5f, 0.25f, 2, 3, fonts});
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(text->fontNames, (std::vector<std::string>{"Inter", "Roboto"}));
    EXPECT_TRUE(TextSourceState::fromRecord(VLRTextSourceState{nullptr, 48, 1, 0, 0, 0, -2, fonts})->fontNames.empty());

    // Icon lists run in parallel and an icon's id is its index, so a null name can't be skipped
    // without shifting later icons. It is filled with "" instead: icon 1 keeps id 1 and its path
    // "/i/moon.png".
    char* names[] = {literal("star"), nullptr};
    char* paths[] = {literal("/i/star.png"), literal("/i/moon.png")};
    char* categories[] = {literal("Sky"), literal("Sky")};
    // Here the whole paths list is null while the count is 2. No icon can be built, but the mirror
    // is still present and keeps its selected index.
    const auto missing = IconSourceState::fromRecord(VLRIconSourceState{1, 1, 2, names, nullptr, categories});
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->icons.empty());
    EXPECT_EQ(missing->selectedIndex, 1);
    const auto icons = IconSourceState::fromRecord(VLRIconSourceState{1, 0, 2, names, paths, categories});
    ASSERT_EQ(icons->icons.size(), 2u);
    EXPECT_EQ(icons->icons[1].id, 1);
    EXPECT_EQ(icons->icons[1].name, "");
    EXPECT_EQ(icons->icons[1].path, "/i/moon.png");
    EXPECT_FALSE(IconSourceState::fromRecord(VLRIconSourceState{0, 0, 2, names, paths, categories}));
}

// ---------------------------------------------------------------------------------------------
// Audio

TEST(AudioMirrors, SnapshotListsTakeCountsCutToTheirArrays) {
    struct Row {
        int mel, wave;
        size_t melSize, waveSize;
    };
    // The arrays hold 13 and 256 entries. Counts inside these sizes are taken as they are, 20 is
    // cut to 13, 300 is cut to 256, and negative counts give empty lists.
    for (const Row& row : std::vector<Row>{{0, 256, 0, 256}, {13, 3, 13, 3}, {20, 300, 13, 256}, {-3, -1, 0, 0}}) {
        VLRExtendedAudioAnalysisSnapshot r{};
        for (int i = 0; i < 13; ++i) r.melSpectrum[i] = float(i);
        // Each sample is minus its index, so the last copied sample tells where the copy ended:
        // 256 samples end at -255 and 3 samples end at -2. A list of the right size taken from the
        // wrong place would not match.
        for (int i = 0; i < 256; ++i) r.waveform[i] = float(-i);
        r.melSpectrumCount = row.mel;
        r.waveformCount = row.wave;
        const auto s = ExtendedAudioAnalysisSnapshot::fromRecord(r);
        ASSERT_EQ(s.melSpectrum.size(), row.melSize) << row.mel;
        ASSERT_EQ(s.waveform.size(), row.waveSize) << row.wave;
        // back() on an empty vector is undefined, and the last row gives an empty waveform.
        if (row.waveSize) {
            EXPECT_EQ(s.waveform.back(), -float(row.waveSize - 1));
        }
    }
    VLRExtendedAudioAnalysisSnapshot r{};
    // The three enumerations get the first value past their last case, 5, 4 and 3, so the snapshot
    // must show their fallbacks. This ties the table at the top to a whole record.
    r.bpmMode = 5;
    r.smoothingMode = 4;
    r.audioSourceType = 3;
    // 4000000000 is larger than 2147483647, the greatest signed 32-bit value, so a conversion by
    // way of int would come out negative.
    r.beatCount = 4000000000u;
    r.bpmLocked = true;
    const auto s = ExtendedAudioAnalysisSnapshot::fromRecord(r);
    EXPECT_EQ(s.bpmMode, BpmMode::auto_);
    EXPECT_EQ(s.smoothingMode, SmoothingMode::movingAverage);
    EXPECT_EQ(s.audioSourceType, AudioSourceType::microphone);
    EXPECT_EQ(s.beatCount, 4000000000u);
    EXPECT_TRUE(s.bpmLocked);

    // The empty snapshot holds working defaults, not zeros: 120 bpm with bpm enabled. Code that
    // takes it as "no data" can't recognise it by testing for 0.
    const auto& empty = ExtendedAudioAnalysisSnapshot::empty();
    EXPECT_EQ(empty.bpm, 120.f);
    EXPECT_TRUE(empty.bpmEnabled);
    EXPECT_EQ(empty.smoothingMode, SmoothingMode::movingAverage);
    EXPECT_EQ(empty.loudnessRelease, 0.6f);
}

TEST(AudioMirrors, RecordsCopyAndWiden) {
    const auto state = FileAudioState::fromRecord(VLRFileAudioState{0, false, 0, 0, false, -1});
    EXPECT_FALSE(state.isFileSource);
    EXPECT_EQ(state.selectedTrackIndex, -1);
    const auto source = AudioSourceInfo::fromRecord(VLRAudioSourceInfo{literal("mic-0"), nullptr, 2});
    EXPECT_EQ(source.name, "");
    // The mirror keeps the source type as a raw number, and the reader converts it. 2 is the
    // system source.
    EXPECT_EQ(fromRecordValue<AudioSourceType>(source.sourceType), AudioSourceType::system);
    const auto track = AudioTrackInfo::fromRecord(VLRAudioTrackInfo{literal("Loop"), literal("/a.wav"), -120, 3});
    EXPECT_EQ(track.bpm, -120);
    EXPECT_EQ(track.index, 3);
}

// ---------------------------------------------------------------------------------------------
// MIDI

TEST(MidiMirrors, DescriptorsReadThePortNumberFromTheFrontAndTheControlFromTheEnd) {
    // The descriptor is taken apart from both ends because the port name between them may hold
    // colons. In "1:Midi Through:Midi Through Port-0 14:0:176:0:21:$" the front number goes first,
    // then from the end "$", control 21, channel 0 and status 176, which leaves "Midi Through:Midi
    // Through Port-0 14:0". Status 224 reads as pitch bend, and other statuses, even "x", as a CC.
    // With too few fields or without the final "$" the text is shown unchanged.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"0:Bus A:224:1:0:$", "Pitch Bend on Bus A"},
        {"0:Bus A:176:1:7:$", "CC 7 on Bus A"},
        {"0:Bus A:x:1:9:$", "CC 9 on Bus A"},
        {"0:Bus A:+224:1:0:$", "Pitch Bend on Bus A"},
        {"no colon at all", "no colon at all"},
        {"0:Bus A:176:$", "0:Bus A:176:$"},
        {"0:Bus A:176:1", "0:Bus A:176:1"},
        {"1:Midi Through:Midi Through Port-0 14:0:176:0:21:$", "CC 21 on Midi Through:Midi Through Port-0 14:0"},
        {"2:Launch Control XL:Launch Control XL MIDI 1 20:0:224:3:0:$",
         "Pitch Bend on Launch Control XL:Launch Control XL MIDI 1 20:0"},
        {"", ""},
    };
    for (const auto& [descriptor, shown] : rows) {
        // The record borrows the row's own characters, which stay valid because the table outlives
        // the loop.
        VLRMidiAssignmentInfo r{literal("p"), literal("Mix"), literal("Blend"), const_cast<char*>(descriptor.c_str())};
        EXPECT_EQ(MidiAssignmentInfo::fromRecord(r).displayDescriptor(), shown) << descriptor;
    }
    const auto input = MidiInputInfo::fromRecord(VLRMidiInputInfo{literal("Midi Through:Port 14:0"), 14, 3});
    // The port is the record's own number and is not parsed from the name, and an open flag of 3
    // counts as open.
    EXPECT_EQ(input.port, 14);
    EXPECT_TRUE(input.isOpen);
}

// ---------------------------------------------------------------------------------------------
// Library and strands

TEST(LibraryAndStrandMirrors, EmptyTextsGiveAbsentValuesAndNumbersWidenWithSign) {
    // The empty thumbnail path gives no path. The flags are 0, 1, 1 in the record's order: not
    // downloaded, downloading, paused, so a paused download still counts as downloading.
    const auto clip = LibraryFileInfo::fromRecord(
        VLRLibraryFileInfo{literal("c1"), literal("Waves"), literal("Nature"), literal(""), 0, 1, 1, 0.4f});
    EXPECT_EQ(clip.thumbnailPath, std::nullopt);
    EXPECT_TRUE(clip.isDownloading && clip.isPaused && !clip.isDownloaded);
    EXPECT_EQ(clip.downloadProgress, 0.4f);

    EXPECT_EQ(StrandInfo::fromRecord(VLRStrandInfo{literal("s"), literal("S"), literal("")}).imagePath, std::nullopt);
    EXPECT_EQ(StrandInfo::fromRecord(VLRStrandInfo{literal("s"), literal("S"), literal("/p.png")}).imagePath,
              std::optional<std::string>("/p.png"));

    // Negative votes and scores pass through with their sign. The empty description and the empty
    // vote at the end both become absent, so "has not voted" is an absent vote and never an empty
    // text.
    const auto shared = SharedStrandInfo::fromRecord(
        VLRSharedStrandInfo{literal("slug"), literal("Title"), literal(""), literal("https://x/p.png"), literal("Ann"),
                           -1, 2, -3, 4, 5, literal("2024-05-01"), literal("")});
    EXPECT_EQ(shared.description, std::nullopt);
    EXPECT_EQ(shared.userVote, std::nullopt);
    EXPECT_EQ(shared.author, std::optional<std::string>("Ann"));
    EXPECT_EQ(shared.upvotes, -1);
    EXPECT_EQ(shared.score, -3);
    EXPECT_EQ(shared.createdAt, "2024-05-01");
}

}  // namespace
}  // namespace clienttest
