#pragma once
// The undo history of graph edits and the clipboard of copied nodes. Each queue holds at most 10
// commands and together they never hold more. Engine thread only, except canUndo and canRedo,
// which read counts published after every change and may be called from any thread.
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class Command;
class Connectable;
class Connection;
class LibraryFile;
class Shader;
class VideoSource;

class CommandService {
public:
    static constexpr size_t MaxDepth = 10;

    static CommandService& getInstance();

    // Runs the command, records it (dropping the oldest beyond the depth) and empties the redo
    // queue. A command whose execute throws is not recorded and the redo queue stays.
    void executeCommand(std::shared_ptr<Command> command);
    void undo();
    void redo();
    void clear();
    bool canUndo() const { return undoCount_.load() > 0; }
    bool canRedo() const { return redoCount_.load() > 0; }
    std::vector<std::shared_ptr<Connectable>> copiedConnectables() const { return clipboard; }

    // Make-and-execute functions, one recorded entry each.
    std::shared_ptr<Shader> addShader(int shaderType);
    void removeShader(std::shared_ptr<Shader> shader);
    std::shared_ptr<Connection> makeConnection(std::shared_ptr<Connectable> start, std::shared_ptr<Connectable> end,
                                               int connectionType, int outputSlot, int inputSlot, bool saveConfig);
    void removeConnection(std::shared_ptr<Connection> connection);
    // The add-source functions give the new source, or empty when its factory made none.
    std::shared_ptr<VideoSource> addImageVideoSource(std::string name, std::string path);
    std::shared_ptr<VideoSource> addWebcamVideoSource(std::string name, int deviceIndex);
    std::shared_ptr<VideoSource> addFileVideoSource(std::string name, std::string path);
    std::shared_ptr<VideoSource> addTextVideoSource(std::string text);
    std::shared_ptr<VideoSource> addLibraryVideoSource(std::shared_ptr<LibraryFile> libraryFile);
    std::shared_ptr<VideoSource> addIconVideoSource(std::string name);
    std::shared_ptr<VideoSource> addShaderVideoSource(int shaderSourceType);
    void removeVideoSource(std::shared_ptr<VideoSource> source);
    void copyConnectables(std::vector<std::shared_ptr<Connectable>> connectables);

    std::deque<std::shared_ptr<Command>> undoQueue;
    std::deque<std::shared_ptr<Command>> redoQueue;
    std::vector<std::shared_ptr<Connectable>> clipboard;

private:
    CommandService() = default;
    static void trim(std::deque<std::shared_ptr<Command>>& queue);
    // Takes the newest command of `from`, runs `step` on it and appends it to `to`.
    void replay(std::deque<std::shared_ptr<Command>>& from, std::deque<std::shared_ptr<Command>>& to,
                void (Command::*step)());
    void publishCounts();

    std::atomic<size_t> undoCount_{0};
    std::atomic<size_t> redoCount_{0};
};
