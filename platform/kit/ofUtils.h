#pragma once
// The kit's clock, random numbers, noise and data-root paths.
#include <cstdint>
#include <string>

// Seconds since the kit's clock started (the first call, or the last reset).
float ofGetElapsedTimef();
uint64_t ofGetElapsedTimeMillis();
uint64_t ofGetElapsedTimeMicros();
void ofResetElapsedTimeCounter();
// Tests: the elapsed-time calls report `seconds` from now on, until the clock is released.
void ofSetElapsedTimeForTesting(double seconds);
void ofReleaseElapsedTimeForTesting();
uint64_t ofGetSystemTimeMillis();

// Uniform random floats: [0, max) and [min, max). Each thread has its own generator.
float ofRandom(float max);
float ofRandom(float min, float max);
float ofRandomuf();
void ofSeedRandom(unsigned seed);

// Simplex noise mapped to 0..1, and the signed form in -1..1.
float ofNoise(float x);
float ofNoise(float x, float y);
float ofNoise(float x, float y, float z);
float ofSignedNoise(float x);
float ofSignedNoise(float x, float y);
float ofSignedNoise(float x, float y, float z);

float ofClamp(float value, float min, float max);
float ofMap(float value, float inMin, float inMax, float outMin, float outMax, bool clamp = false);
float ofLerp(float start, float stop, float amount);

// The data root: by default the folder "data" beside the executable. A relative path is taken
// below the root; an absolute path is returned unchanged.
void ofSetDataPathRoot(const std::string& root);
std::string ofGetDataPathRoot();
std::string ofToDataPath(const std::string& path, bool absolute = false);
// The folder that holds the running executable.
std::string ofGetExecutableDir();
