#pragma once
// The fixture of the tests of sources that play movies: the play clock is the test's, and a step
// moves it and runs the source's tick.
#include "engine/sources/FileSource.h"
#include "platform/media/MediaClock.h"
#include "tests/engine/sources/SourceTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"

namespace sourcetest {

class MovieSourceTest : public SourceTest {
protected:
    void SetUp() override {
        SourceTest::SetUp();
        media::setClock([this] { return clock; });
    }
    void TearDown() override {
        SourceTest::TearDown();
        media::setClock(nullptr);
    }

    // Steps the clock and runs the source's tick; in streaming mode the decoder is given the time
    // to queue the frame due, and the tick pulls it. The index of the frame shown (index movies).
    int step(FileSource& source, double seconds) {
        clock += seconds;
        source.update();
        if (!source.cachedMode() || !source.cacheAvailable()) {
            source.player.waitForDecoder(5.0);
            source.lastTextureUpdateTime = 0.0;
            source.update();
        }
        return movietest::indexAt(read(*source.outputFbo));
    }

    double clock = 50.0;
};

}  // namespace sourcetest
