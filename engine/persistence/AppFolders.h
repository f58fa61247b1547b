#pragma once
// The application's folders. The container is the Data folder of the application's container;
// the application folder below it holds the saved strands, the clip library's videos and the
// per-type shader folders, and the container holds config.json.
#include <string>

class AppFolders {
public:
    static std::string containerPath();
    static std::string appFolderPath();
    static std::string libraryFolderPath();  // ends with "/"
    static std::string strandsFolderPath();  // ends with "/"
    static std::string templatesFolderPath();  // relative to the data root
    static std::string defaultConfigPath();
    // A file of the clip library folder: only the last component of the name is used, so the
    // result always lies inside the folder.
    static std::string libraryItemPath(const std::string& fileName);
};
