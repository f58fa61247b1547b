#include "engine/graph/CommandService.h"

#include "engine/graph/Command.h"
#include "engine/graph/GraphCommands.h"

CommandService& CommandService::getInstance() {
    // A function-local static is made once even when two threads ask first at the same time.
    static CommandService* instance = new CommandService();
    return *instance;
}

void CommandService::trim(std::deque<std::shared_ptr<Command>>& queue) {
    while (queue.size() > MaxDepth) queue.pop_front();
}

void CommandService::publishCounts() {
    undoCount_ = undoQueue.size();
    redoCount_ = redoQueue.size();
}

void CommandService::executeCommand(std::shared_ptr<Command> command) {
    if (!command) return;
    command->execute();
    undoQueue.push_back(std::move(command));
    trim(undoQueue);
    redoQueue.clear();
    publishCounts();
}

void CommandService::undo() { replay(undoQueue, redoQueue, &Command::undo); }

void CommandService::redo() { replay(redoQueue, undoQueue, &Command::execute); }

void CommandService::replay(std::deque<std::shared_ptr<Command>>& from, std::deque<std::shared_ptr<Command>>& to,
                            void (Command::*step)()) {
    if (from.empty()) return;
    auto command = from.back();
    from.pop_back();
    publishCounts();
    ((*command).*step)();  // a command that throws here has left the history
    to.push_back(std::move(command));
    trim(to);
    publishCounts();
}

void CommandService::clear() {
    undoQueue.clear();
    redoQueue.clear();
    publishCounts();
}

std::shared_ptr<Shader> CommandService::addShader(int shaderType) {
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

void CommandService::removeVideoSource(std::shared_ptr<VideoSource> source) {
    executeCommand(std::make_shared<RemoveVideoSourceCommand>(std::move(source)));
}

void CommandService::copyConnectables(std::vector<std::shared_ptr<Connectable>> connectables) {
    executeCommand(std::make_shared<CopyCommand>(std::move(connectables)));
}
