#pragma once
// "The configuration changed": services of the model announce here that something the
// configuration document holds was changed by the user (a favourite, a selected oscillator, a MIDI
// binding). The owner of the document subscribes and saves it, so the model never calls into
// persistence. Subscribers run synchronously on the notifying thread.
#include "platform/observable/observable.h"

observable::subject<void()>& configurationChanged();
