/*
 * Builds the application's paths by appending fixed names to the container path, recomputing them
 * on each call; nothing here creates a folder or checks that one exists.
 */
#include "engine/persistence/AppFolders.h"

#include <filesystem>

#include "engine/model/Identifiers.h"
#include "platform/files/Files.h"

std::string AppFolders::containerPath() { return platformfiles::containerDataPath(); }
std::string AppFolders::appFolderPath() { return containerPath() + "/veloran"; }
std::string AppFolders::libraryFolderPath() { return appFolderPath() + "/videos/"; }
std::string AppFolders::strandsFolderPath() { return appFolderPath() + "/strands/"; }
std::string AppFolders::templatesFolderPath() { return "misc/templates"; }
std::string AppFolders::defaultConfigPath() { return formatString("%s/config.json", containerPath().c_str()); }

std::string AppFolders::libraryItemPath(const std::string& fileName) {
    std::string name = std::filesystem::path(fileName).filename().string();
    // These names would give the folder itself or its parent: "clips/" has an empty last component
    // and becomes "_", ".." becomes "_..", while "clips/a.mov" simply gives "a.mov".
    if (name.empty() || name == "." || name == "..") name = "_" + name;
    return libraryFolderPath() + name;
}
