#pragma once
// The undoable graph edits. A command holds the node it created or removed, so undo and redo put
// back the same node object (same id, settings and parameters); connections are re-made with
// new ids every time.
#include <memory>
#include <string>
#include <vector>

#include "engine/graph/Command.h"

class Connectable;
class Connection;
class LibraryFile;
class Shader;
class VideoSource;

class Oscillator;
class Parameter;

// Removing a node releases its parameters and oscillators from their services, switches its
// oscillators off and drops its favourites. A command records the node's values before it takes
// the node out; when an undo or a redo puts the node back, restore() registers its parameters and
// oscillators again, switches on the oscillators that were running and marks the favourites
// again, so its controls, its oscillators, the "osc" section and the favourites list reach it.
class NodeValues {
public:
    NodeValues() = default;
    explicit NodeValues(const std::shared_ptr<Connectable>& node);
    void restore() const;

private:
    std::shared_ptr<Connectable> node_;
    std::vector<std::shared_ptr<Oscillator>> running_;
    std::vector<std::shared_ptr<Parameter>> favourites_;
};

// The fields of a cable, enough to make it again after it left the graph.
struct ConnectionRecord {
    std::shared_ptr<Connectable> start;
    std::shared_ptr<Connectable> end;
    int type = 0;
    int outputSlot = 0;
    int inputSlot = 0;
};

class AddShaderCommand : public Command {
public:
    explicit AddShaderCommand(int shaderType) : shaderType(shaderType) {}
    void execute() override;
    void undo() override;

    int shaderType;
    std::shared_ptr<Shader> shader;
    NodeValues values;  // recorded by undo, restored by a redo
};

class RemoveShaderCommand : public Command {
public:
    explicit RemoveShaderCommand(std::shared_ptr<Shader> shader) : shader(std::move(shader)) {}
    void execute() override;
    void undo() override;

    std::shared_ptr<Shader> shader;
    std::vector<std::shared_ptr<Connection>> connections;
    NodeValues values;
};

class MakeConnectionCommand : public Command {
public:
    MakeConnectionCommand(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end, int connectionType,
                          int outputSlot, int inputSlot, bool saveConfig)
        : saveConfig(saveConfig),
          start(std::move(start)),
          end(std::move(end)),
          connectionType(connectionType),
          outputSlot(outputSlot),
          inputSlot(inputSlot) {}
    // Makes the cable; a cable that occupied the input slot is broken and remembered.
    void execute() override;
    // Removes the cable and makes the broken one again.
    void undo() override;

    bool saveConfig;
    std::shared_ptr<Connectable> start;
    std::shared_ptr<Connectable> end;
    int connectionType;
    int outputSlot;
    int inputSlot;
    std::shared_ptr<Connection> connection;
    std::shared_ptr<ConnectionRecord> replaced;  // the cable this one broke, if any
};

class RemoveConnectionCommand : public Command {
public:
    explicit RemoveConnectionCommand(std::shared_ptr<Connection> connection) : connection(std::move(connection)) {}
    void execute() override;
    void undo() override;

    std::shared_ptr<Connection> connection;
};

class RemoveVideoSourceCommand : public Command {
public:
    explicit RemoveVideoSourceCommand(std::shared_ptr<VideoSource> source);
    void execute() override;
    void undo() override;

    std::shared_ptr<VideoSource> videoSource;
    std::string videoSourceId;
    std::vector<std::shared_ptr<Connection>> connections;
    NodeValues values;
};

// The add-source family. The first execute makes the source through the kind's factory (a fresh
// id, no saved settings, position (0, 0)) and registers it; a redo registers the same source again.
// A factory that makes nothing leaves `videoSource` empty: undo then does nothing and a redo tries
// the factory again.
class AddVideoSourceCommand : public Command {
public:
    void execute() override;
    void undo() override;

    std::shared_ptr<VideoSource> videoSource;
    NodeValues values;  // recorded by undo, restored by a redo

protected:
    virtual std::shared_ptr<VideoSource> makeSource(const std::string& id) = 0;
};

class AddImageVideoSourceCommand : public AddVideoSourceCommand {
public:
    AddImageVideoSourceCommand(std::string name, std::string path) : name(std::move(name)), path(std::move(path)) {}
    std::string name;
    std::string path;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class AddWebcamVideoSourceCommand : public AddVideoSourceCommand {
public:
    AddWebcamVideoSourceCommand(std::string name, int deviceIndex) : name(std::move(name)), deviceIndex(deviceIndex) {}
    std::string name;
    int deviceIndex;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class AddFileVideoSourceCommand : public AddVideoSourceCommand {
public:
    AddFileVideoSourceCommand(std::string name, std::string path) : name(std::move(name)), path(std::move(path)) {}
    std::string name;
    std::string path;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class AddTextVideoSourceCommand : public AddVideoSourceCommand {
public:
    explicit AddTextVideoSourceCommand(std::string text) : text(std::move(text)) {}
    std::string text;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class AddLibraryVideoSourceCommand : public AddVideoSourceCommand {
public:
    explicit AddLibraryVideoSourceCommand(std::shared_ptr<LibraryFile> libraryFile) : libraryFile(std::move(libraryFile)) {}
    std::shared_ptr<LibraryFile> libraryFile;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class AddIconVideoSourceCommand : public AddVideoSourceCommand {
public:
    explicit AddIconVideoSourceCommand(std::string name) : name(std::move(name)) {}
    std::string name;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class AddShaderVideoSourceCommand : public AddVideoSourceCommand {
public:
    explicit AddShaderVideoSourceCommand(int shaderSourceType) : shaderSourceType(shaderSourceType) {}
    int shaderSourceType;

protected:
    std::shared_ptr<VideoSource> makeSource(const std::string& id) override;
};

class CopyCommand : public Command {
public:
    explicit CopyCommand(std::vector<std::shared_ptr<Connectable>> connectables)
        : connectables(std::move(connectables)) {}
    void execute() override;
    void undo() override {}

    std::vector<std::shared_ptr<Connectable>> connectables;
};
