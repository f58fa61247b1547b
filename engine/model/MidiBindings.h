#pragma once
// A parameter loaded from a document with a stored MIDI control ("midiDescriptor") is bound to that
// control by the MIDI service. The model asks for it here (bindStoredMidiControl); the MIDI
// service provides the binding (provideMidiBinder) as soon as the program holds it, so the model
// never includes the service. Without one the descriptor stays on the parameter, unbound.
#include <memory>
#include <string>

class Parameter;

void bindStoredMidiControl(const std::shared_ptr<Parameter>& parameter, const std::string& descriptor);
void provideMidiBinder(void (*bind)(const std::shared_ptr<Parameter>& parameter, const std::string& descriptor));
