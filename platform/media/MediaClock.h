#pragma once
// The clock movie playback runs on: the kit's elapsed time unless a test drives it by hand.
#include <functional>

namespace media {

// Seconds on the playback clock.
double now();
// Replaces the clock (tests step it by hand); an empty function puts back the kit's clock.
void setClock(std::function<double()> clock);

}  // namespace media
