/*
 * Forwards each request to the binder function provided last, held in an atomic pointer; while
 * that is null, requests do nothing.
 */
#include "engine/model/MidiBindings.h"

#include <atomic>

namespace {

using Binder = void (*)(const std::shared_ptr<Parameter>&, const std::string&);
std::atomic<Binder> binder{nullptr};

}  // namespace

void bindStoredMidiControl(const std::shared_ptr<Parameter>& parameter, const std::string& descriptor) {
    if (Binder bind = binder.load()) bind(parameter, descriptor);
}

void provideMidiBinder(Binder bind) { binder.store(bind); }
