#pragma once
// Whether the tests have a sound server: scripts/test.sh runs a private PulseAudio (PULSE_SERVER).
// Without one (PULSE_SERVER unset and none running) the tests that need it skip; with PULSE_SERVER
// set and no answer they fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/audio/ofSoundStream.h"

namespace audiotest {

inline bool needServer() {
    std::string cause;
    if (pulse::serverAvailable(&cause)) return true;
    if (std::getenv("PULSE_SERVER")) ADD_FAILURE() << "PULSE_SERVER is set but the server does not answer: " << cause;
    return false;
}

}  // namespace audiotest

#define REQUIRE_SOUND_SERVER()                                                                     \
    if (!audiotest::needServer()) GTEST_SKIP() << "No PulseAudio server here (scripts/test.sh starts one)"
