/*
 * Builds the time, speed and offset parameters with an oscillator on each, and derives the time
 * from the other two. registerWithServices shares these same objects with the services,
 * oscillators first.
 */
#include "engine/model/GlobalTimeParameters.h"

#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "platform/kit/ofUtils.h"

GlobalTimeParameters* GlobalTimeParameters::getInstance() {
    static GlobalTimeParameters* instance = new GlobalTimeParameters();  // lives until the process ends
    return instance;
}

// Members are initialised in declaration order, so the parameters must stay declared before the
// oscillators that receive them.
GlobalTimeParameters::GlobalTimeParameters()
    : time(std::make_shared<Parameter>("Time", 0.0f, 0.0f, 1000000000.0f)),
      timeSpeed(std::make_shared<Parameter>("Time Speed", 1.0f, 0.0f, 10.0f)),
      timeOffset(std::make_shared<Parameter>("Time Offset", 0.0f, 0.0f, 10.0f)),
      timeOscillator(std::make_shared<WaveformOscillator>(time)),
      timeSpeedOscillator(std::make_shared<WaveformOscillator>(timeSpeed)),
      timeOffsetOscillator(std::make_shared<WaveformOscillator>(timeOffset)) {}

void GlobalTimeParameters::registerWithServices() {
    auto* oscillation = OscillationService::getInstance();
    oscillation->addOscillator(timeOscillator);
    oscillation->addOscillator(timeSpeedOscillator);
    oscillation->addOscillator(timeOffsetOscillator);
    auto* parameters = ParameterService::getInstance();
    parameters->addParameter(time);
    parameters->addParameter(timeSpeed);
    parameters->addParameter(timeOffset);
}

void GlobalTimeParameters::advance() { advance(ofGetElapsedTimef()); }

void GlobalTimeParameters::advance(float elapsedSeconds) {
    // Computed afresh from the total elapsed time, not accumulated: 20 s at speed 2 with offset 3
    // gives 43, and changing the speed rescales all the time already elapsed.
    time->value = elapsedSeconds * timeSpeed->value.load() + timeOffset->value.load();
}
