// Descriptors made from MIDI messages and read back.
#include <gtest/gtest.h>

#include <string>

#include "engine/midi/MidiService.h"
#include "platform/midi/ofxMidi.h"

namespace {

// The tests check that descriptorFor and parseDescriptor are inverses, using messages filled by
// hand and no MIDI port. A descriptor joins port number, port name, status, channel and control
// with colons and ends in "$"; the name may itself hold colons.
TEST(MidiMessage, DescriptorsNamePortStatusChannelAndControl) {
    ofxMidiMessage cc;
    cc.portNum = 0;
    cc.portName = "Bus 1";
    cc.status = 176;
    cc.channel = 1;
    cc.control = 21;
    EXPECT_EQ(MidiService::descriptorFor(cc), "0:Bus 1:176:1:21:$");
    // Control 1 on channel 12 and control 11 on channel 2 are different controls.
    cc.channel = 12;
    // Written control first without a separator, both pairs would read 112.
    cc.control = 1;
    const std::string a = MidiService::descriptorFor(cc);
    cc.channel = 2;
    cc.control = 11;
    EXPECT_NE(a, MidiService::descriptorFor(cc));
}

struct DescriptorCase {
    std::string text;
    bool readable;
    int port = 0;
    std::string name = "";
    int status = 0, channel = 0, control = 0;
};

TEST(MidiMessage, DescriptorsAreReadBackWhateverThePortNameHolds) {
    // In "4:::176:1:7:$" the first colon ends the port and the last one before 176 ends the name,
    // which leaves ":" as the name. ":::::$" has enough colons but no numbers, and 99999999999999
    // does not fit an int.
    const DescriptorCase cases[] = {
        {"0:Bus 1:176:1:21:$", true, 0, "Bus 1", 176, 1, 21},
        {"2:nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0:144:10:0:$", true, 2, "nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0", 144, 10, 0},
        {"1:system:midi_capture_1:224:3:0:$", true, 1, "system:midi_capture_1", 224, 3, 0},
        {"4::176:1:7:$", true, 4, "", 176, 1, 7},
        {"4:::176:1:7:$", true, 4, ":", 176, 1, 7},
        {"0:Bus 1:176:1:21", true, 0, "Bus 1", 176, 1, 21},
        {"", false},
        {"$", false},
        {"CC 7 / 1", false},
        {"0:Bus 1:176:1:$", false},
        {"x:Bus 1:176:1:21:$", false},
        {"0:Bus 1:176:one:21:$", false},
        {"0:Bus 1:176:1:21x:$", false},
        {"0:Bus:1:2:99999999999999:$", false},
        {":::::$", false},
    };
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.text);
        ofxMidiMessage m;
        ASSERT_EQ(MidiService::parseDescriptor(c.text, m), c.readable);
        if (!c.readable) continue;
        EXPECT_EQ(m.portNum, c.port);
        EXPECT_EQ(m.portName, c.name);
        EXPECT_EQ(m.status, c.status);
        EXPECT_EQ(m.channel, c.channel);
        EXPECT_EQ(m.control, c.control);
        EXPECT_EQ(MidiService::parseDescriptor(MidiService::descriptorFor(m), m), true);
        // A text without the closing "$" is readable but is written back with it, so only texts
        // that end in "$" must match exactly. The empty text was skipped above, which keeps back()
        // valid.
        if (c.text.back() == '$') {
            EXPECT_EQ(MidiService::descriptorFor(m), c.text);
        }
    }
}

}  // namespace
