# The engine's floors, from the bottom up: each folder of engine/ is one floor and one library
# (veloran_engine_<floor>), which links the floor below it and so every floor below that. A file
# includes headers of its own floor and of floors below it only, never of a floor above; where a
# lower floor needs a higher one, it owns a small interface that the higher one provides
# (model/EngineQueue.h, model/MidiBindings.h, model/ConfigurationChanged.h, nodes/NodeGraph.h).
# Included by engine/CMakeLists.txt and by cmake/CheckEngineFloors.cmake, which every build runs.
#   model        parameters, settings, oscillators and their services, identifiers, constants
#   audio        audio sources and analysis
#   midi         MIDI ports, learning and smoothing
#   persistence  folders, layout, fonts, icons, bookmarks, strands list, clip library, web services
#   tilebrowser  the in-engine interface kit
#   nodes        connectables, connections, feedback rings, shared textures, the graph's interface
#   shaders      the shader base, the kinds' records and factory, the kinds, the catalogue
#   sources      video sources, generator source types, the source catalogue
#   graph        the shader graph service, commands and history, strands
#   workspace    the configuration document, workspaces, strand files, veloran:// links
#   runtime      the engine loop, previews, recordings, strings and the bridge
set(VELORAN_ENGINE_FLOORS model audio midi persistence tilebrowser nodes shaders sources graph workspace runtime)
