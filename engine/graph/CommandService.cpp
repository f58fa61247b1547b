/*
 * Runs graph edits as commands and keeps them in two bounded queues, one to undo and one to redo,
 * with the newest at the back. The add, remove, connect and copy methods each build one command
 * and pass it to executeCommand, so each call is one undo step. undo and redo share replay, which
 * moves a command from one queue to the other.
 */
#include "engine/graph/CommandService.h"

#include "engine/graph/Command.h"
#include "engine/graph/GraphCommands.h"

CommandService& CommandService::getInstance() {
    // A function-local static is made once even when two threads ask first at the same time.
    static CommandService* instance = new CommandService();
    return *instance;
}

// Drops from the front, where the oldest commands are, so the latest edits stay undoable.
void CommandService::trim(std::deque<std::shared_ptr<Command>>& queue) {
    while (queue.size() > MaxDepth) queue.pop_front();
}

void CommandService::publishCounts() {
    // Has to follow each change of the queues, or the two counts go stale.
    undoCount_ = undoQueue.size();
    redoCount_ = redoQueue.size();
}

void CommandService::executeCommand(std::shared_ptr<Command> command) {
    if (!command) return;
    // Runs before either queue is touched: a command that throws is not recorded, and what could
    // be redone still can be.
    command->execute();
    undoQueue.push_back(std::move(command));
    trim(undoQueue);
    // The undone commands belong to a state that the new edit has left. After A, B, undo and C,
    // the undo queue holds A and C, and B is gone.
    redoQueue.clear();
    publishCounts();
}

void CommandService::undo() { replay(undoQueue, redoQueue, &Command::undo); }

void CommandService::redo() { replay(redoQueue, undoQueue, &Command::execute); }

void CommandService::replay(std::deque<std::shared_ptr<Command>>& from, std::deque<std::shared_ptr<Command>>& to,
                            void (Command::*step)()) {
    if (from.empty()) return;
    // A share of its own keeps the command alive once pop_back has removed the queue's.
    auto command = from.back();
    from.pop_back();
    // Published before the step as well, so the counts are right while it runs and also if it
    // throws.
    publishCounts();
    ((*command).*step)();  // a command that throws here has left the history
    // Placed at the back, so the opposite action takes the most recently replayed command first.
    to.push_back(std::move(command));
    trim(to);
    publishCounts();
}

void CommandService::clear() {
    // Forgets the commands without undoing them; the graph stays as it is.
    undoQueue.clear();
    redoQueue.clear();
    publishCounts();
}

std::shared_ptr<Shader> CommandService::addShader(int shaderType) {
    // Held under its own type, because the history knows just Command and the shader is read from
    // it after it has run.
    auto command = std::make_shared<AddShaderCommand>(shaderType);
    executeCommand(command);
    return command->shader;
}

void CommandService::removeShader(std::shared_ptr<Shader> shader) {
    executeCommand(std::make_shared<RemoveShaderCommand>(std::move(shader)));
}

std::shared_ptr<Connection> CommandService::makeConnection(std::shared_ptr<Connectable> start,
                                                           std::shared_ptr<Connectable> end, int connectionType,
                                                           int outputSlot, int inputSlot, bool saveConfig) {
    auto command = std::make_shared<MakeConnectionCommand>(std::move(start), std::move(end), connectionType,
                                                           outputSlot, inputSlot, saveConfig);
    executeCommand(command);
    return command->connection;
}

void CommandService::removeConnection(std::shared_ptr<Connection> connection) {
    executeCommand(std::make_shared<RemoveConnectionCommand>(std::move(connection)));
}

namespace {

// Shared by the video source methods below: `Kind` must derive from Command and have a
// `videoSource` member, which is read after the command has run. Forwarding lets moved strings and
// pointers reach the command without a copy.
template <class Kind, class... Args>
std::shared_ptr<VideoSource> addSource(CommandService& history, Args&&... args) {
    auto command = std::make_shared<Kind>(std::forward<Args>(args)...);
    history.executeCommand(command);
    return command->videoSource;
}

}  // namespace

std::shared_ptr<VideoSource> CommandService::addImageVideoSource(std::string name, std::string path) {
    return addSource<AddImageVideoSourceCommand>(*this, std::move(name), std::move(path));
}

std::shared_ptr<VideoSource> CommandService::addWebcamVideoSource(std::string name, int deviceIndex) {
    return addSource<AddWebcamVideoSourceCommand>(*this, std::move(name), deviceIndex);
}

std::shared_ptr<VideoSource> CommandService::addFileVideoSource(std::string name, std::string path) {
    return addSource<AddFileVideoSourceCommand>(*this, std::move(name), std::move(path));
}

std::shared_ptr<VideoSource> CommandService::addTextVideoSource(std::string text) {
    return addSource<AddTextVideoSourceCommand>(*this, std::move(text));
}

std::shared_ptr<VideoSource> CommandService::addLibraryVideoSource(std::shared_ptr<LibraryFile> libraryFile) {
    return addSource<AddLibraryVideoSourceCommand>(*this, std::move(libraryFile));
}

std::shared_ptr<VideoSource> CommandService::addIconVideoSource(std::string name) {
    return addSource<AddIconVideoSourceCommand>(*this, std::move(name));
}

std::shared_ptr<VideoSource> CommandService::addShaderVideoSource(int shaderSourceType) {
    return addSource<AddShaderVideoSourceCommand>(*this, shaderSourceType);
}

void CommandService::removeVideoSource(std::shared_ptr<VideoSource> source) {
    executeCommand(std::make_shared<RemoveVideoSourceCommand>(std::move(source)));
}

void CommandService::copyConnectables(std::vector<std::shared_ptr<Connectable>> connectables) {
    // One command takes the whole list, so a single undo covers the copy of all its items.
    executeCommand(std::make_shared<CopyCommand>(std::move(connectables)));
}
