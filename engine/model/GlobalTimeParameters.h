#pragma once
// The shared clock of every animated shader: "Time" advances once per engine tick as
// elapsed seconds * "Time Speed" + "Time Offset"; each of the three can have a waveform oscillator.
#include <memory>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"

class GlobalTimeParameters {
public:
    // The process-wide block, made on first use and never destroyed. Creating it does not
    // register it with the services; engine start-up calls registerWithServices once.
    static GlobalTimeParameters* getInstance();
    GlobalTimeParameters();

    // Adds the three oscillators to OscillationService (time, speed, offset), then the three
    // parameters to ParameterService in the same order.
    void registerWithServices();
    // The per-tick advance at the kit's clock, and at a given elapsed time in seconds. Only the
    // float value of "Time" is written; no clamping.
    void advance();
    void advance(float elapsedSeconds);

    std::shared_ptr<Parameter> time;        // "Time", 0 in 0..1e9
    std::shared_ptr<Parameter> timeSpeed;   // "Time Speed", 1 in 0..10
    std::shared_ptr<Parameter> timeOffset;  // "Time Offset", 0 in 0..10
    std::shared_ptr<WaveformOscillator> timeOscillator;
    std::shared_ptr<WaveformOscillator> timeSpeedOscillator;
    std::shared_ptr<WaveformOscillator> timeOffsetOscillator;
};
