#pragma once
// An undoable graph edit. The history (CommandService) runs execute once, keeps the command, and
// may later run undo and then execute again on the same object.
#include "engine/model/Lifecycle.h"

class Command {
public:
    Command() = default;
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    virtual void execute() = 0;
    virtual void undo() = 0;

private:
    lifecycle::Tracker tracker{"Command"};
};
