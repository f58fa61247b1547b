#pragma once
// Records laid out as the engine hands over the states and lists of its source controls, audio,
// MIDI, clip library and strands, for tables that build them in memory. The front end's converters
// read any record with these field names.
#include <cstdint>

namespace clienttest {

struct LibrarySourceRecord {
    int state;
    float progress;
    bool isPaused;
    char* libraryFileId;
};

struct FileSourceRecord {
    float volume, speed, position, duration;
    int isMuted, isPlaying, isFileSource, cacheAvailable, useCachedMode, cachedFrameCount;
};

struct TextSourceRecord {
    char* text;
    int fontSize;
    int isTextSource;
    float xPosition, yPosition;
    int fontIndex;
    int fontCount;
    char** fontNames;
};

struct IconSourceRecord {
    int isIconSource, selectedIndex, iconCount;
    char** iconNames;
    char** iconPaths;
    char** iconCategories;
};

struct AudioSourceRecord {
    char* id;
    char* name;
    int32_t sourceType;
};

struct AudioTrackRecord {
    char* name;
    char* path;
    int32_t bpm, index;
};

struct FileAudioRecord {
    float volume;
    bool isPaused;
    float playbackPosition, totalDuration;
    bool isFileSource;
    int32_t selectedTrackIndex;
};

struct AnalysisRecord {
    float rms, lows, mids, highs, bpm, beatPulse;
    int32_t bpmMode;
    bool bpmLocked;
    float bpmNudge;
    bool bpmEnabled;
    int32_t smoothingMode;
    float frequencyRelease, frequencyScale, loudnessRelease, loudnessScale;
    uint32_t beatCount;
    bool audioActive;
    int32_t audioSourceType;
    float melSpectrum[13];
    int32_t melSpectrumCount;
    float waveform[256];
    int32_t waveformCount;
};

struct MidiInputRecord {
    char* name;
    int32_t port, isOpen;
};

struct MidiAssignmentRecord {
    char *paramId, *paramName, *ownerName, *midiDescriptor;
};

struct LibraryFileRecord {
    char *id, *name, *category, *thumbnailPath;
    int isDownloaded, isDownloading, isPaused;
    float downloadProgress;
};

struct StrandRecord {
    char *id, *name, *imagePath;
};

struct SharedStrandRecord {
    char *slug, *title, *description, *previewUrl, *author;
    int upvotes, downvotes, score, views, opens;
    char* createdAt;
    char* userVote;
};

// A literal as the char* a record holds; converters only read it.
inline char* literal(const char* text) { return const_cast<char*>(text); }

}  // namespace clienttest
