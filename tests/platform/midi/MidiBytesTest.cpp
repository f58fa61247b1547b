// Raw MIDI bytes read into messages, and the ports that are our own told by their client names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi/ofxMidi.h"

namespace {

// One row: the bytes handed in and the fields expected back. The numbers default to 0, so a row
// that expects a refusal stops after `accepted`.
struct BytesCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool accepted;
    int status = 0, channel = 0, control = 0, value = 0, pitch = 0, velocity = 0;
};

// The status has its channel nibble removed and the channel counts from 1: 0xBB gives 176 and 11 +
// 1 = 12. Two data bytes join low byte first, seven bits each: 0x00, 0x40 is 64 * 128 = 8192, and
// song position 1, 2 is 1 + 2 * 128 = 257. System messages from 0xF0 up have no channel and expect
// 0.
const BytesCase BytesCases[] = {
    {"control change", {0xB0, 21, 64}, true, 176, 1, 21, 64, 0, 0},
    {"control change on channel 12", {0xBB, 1, 127}, true, 176, 12, 1, 127, 0, 0},
    {"note on", {0x93, 60, 100}, true, 144, 4, 0, 0, 60, 100},
    {"note off", {0x80, 60, 0}, true, 128, 1, 0, 0, 60, 0},
    {"polyphonic pressure", {0xA1, 60, 33}, true, 160, 2, 0, 33, 60, 0},
    {"program change", {0xC0, 5}, true, 192, 1, 0, 5, 0, 0},
    {"channel pressure", {0xDF, 77}, true, 208, 16, 0, 77, 0, 0},
    {"pitch bend centre", {0xE0, 0x00, 0x40}, true, 224, 1, 0, 8192, 0, 0},
    {"pitch bend top", {0xE0, 0x7F, 0x7F}, true, 224, 1, 0, 16383, 0, 0},
    {"song position", {0xF2, 1, 2}, true, 242, 0, 0, 257, 0, 0},
    {"tune request", {0xF6}, true, 246, 0, 0, 0, 0, 0},
    {"empty", {}, false},
    {"control change one byte short", {0xB0, 21}, false},
    {"status byte alone", {0x90}, false},
    {"program change without its byte", {0xC0}, false},
    {"pitch bend one byte short", {0xE0, 0}, false},
    {"data byte of 0x80", {0xB0, 21, 0x80}, false},
    {"status in the data", {0xB0, 0x90, 1}, false},
    {"one byte too many", {0xC0, 5, 6}, false},
    {"no status byte", {0x15, 3, 4}, false},
    {"system exclusive", {0xF0, 1, 2, 0xF7}, false},
    {"end of exclusive", {0xF7}, false},
    {"time code", {0xF1, 3}, false},
    {"clock", {0xF8}, false},
    {"active sensing", {0xFE}, false},
};

TEST(MidiMessage, BytesAreReadOnlyWhenComplete) {
    for (const BytesCase& c : BytesCases) {
        SCOPED_TRACE(c.what);
        ofxMidiMessage m;
        // Set before the parse, because the bytes carry no port: the checks at the end of the loop
        // show that a successful read leaves both fields alone.
        m.portNum = 3;
        m.portName = "Bus";
        // The bytes live in a buffer of exactly their size, so a read past the end is caught by
        // AddressSanitizer builds.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
        // For the empty row this copies nothing, yet `new uint8_t[0]` is still not null, so that
        // row tests a length of 0 alone. The null pointer has its own check after the loop.
        std::copy(c.bytes.begin(), c.bytes.end(), exact.get());
        ASSERT_EQ(ofxMidiMessage::fromBytes(exact.get(), c.bytes.size(), m), c.accepted);
        if (!c.accepted) {
            // The message is new for each row, so a status other than 0 here would mean that
            // refused bytes had been partly written into it.
            EXPECT_EQ(m.status, 0);
            continue;
        }
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.control, c.control);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.pitch, c.pitch);
        EXPECT_EQ(m.velocity, c.velocity);
        EXPECT_EQ(m.portNum, 3);
        EXPECT_EQ(m.portName, "Bus");
    }
    ofxMidiMessage m;
    EXPECT_FALSE(ofxMidiMessage::fromBytes(nullptr, 3, m));
}

TEST(MidiPorts, OwnPortsAreKnownByTheirClientNames) {
    // The client name is what stands before the colon. A dash and digits may follow it, as in
    // `-02`, but `Clients` and `-x` make it a stranger's port.
    const std::pair<const char*, bool> cases[] = {
        {"ofxMidiIn Client:Veloran Input", true},
        {"ofxMidiOut Client-02:Veloran Output", true},
        {"ofxMidiIn Client:Veloran Input 128:0", true},
        {"ofxMidiIn Clients:x", false},
        {"ofxMidiIn Client-x:y", false},
        {"nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0", false},
        {"veloran-test-12:out", false},
    };
    for (const auto& [name, own] : cases) EXPECT_EQ(ofxMidi::isOwnPort(name), own) << name;
}

}  // namespace
