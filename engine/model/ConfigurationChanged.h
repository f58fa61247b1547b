#pragma once
// "The configuration changed": services of the model announce here that something the
// configuration document holds was changed by the user (a favourite, a selected oscillator, a MIDI
// binding). The owner of the document subscribes and saves it, so the model never calls into
// persistence. Subscribers run synchronously on the notifying thread.
#include "platform/observable/observable.h"

observable::subject<void()>& configurationChanged();

// The edits that save the whole document at once (graph edits, sources, the layout, the saved
// strands) ask its owner to save it now, on the calling thread, making the owner first when it
// does not exist yet. The owner provides the save (provideConfigurationSave) as soon as the
// program holds it; without one nothing is saved.
void saveConfigurationNow();
void provideConfigurationSave(void (*save)());

// While a hold lives, the saves asked for (saveConfigurationNow, or the owner's own save, which
// asks deferConfigurationSave first) are only noted; when the last hold ends, one save writes what
// all of them asked for (a graph emptied node by node is written once). Any thread.
class ConfigurationSaveHold {
public:
    ConfigurationSaveHold();
    ~ConfigurationSaveHold();
    ConfigurationSaveHold(const ConfigurationSaveHold&) = delete;
    ConfigurationSaveHold& operator=(const ConfigurationSaveHold&) = delete;
};
// True while a hold lives, noting that a save is due: the caller then writes nothing now.
bool deferConfigurationSave();
