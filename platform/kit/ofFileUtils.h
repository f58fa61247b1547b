#pragma once
// Files and folders of the kit. Relative paths are taken below the data root (ofToDataPath).
#include <string>
#include <vector>

class ofFile {
public:
    ofFile() = default;
    explicit ofFile(const std::string& path);

    bool exists() const;
    bool isFile() const;
    bool isDirectory() const;
    const std::string& path() const { return path_; }
    std::string getAbsolutePath() const;
    std::string getFileName() const;   // "clip.mov"
    std::string getBaseName() const;   // "clip"
    std::string getExtension() const;  // "mov", without the dot
    std::string getEnclosingDirectory() const;
    uint64_t getSize() const;

    static bool doesFileExist(const std::string& path, bool relativeToData = true);
    static bool removeFile(const std::string& path, bool relativeToData = true);
    static bool copyFromTo(const std::string& from, const std::string& to, bool relativeToData = true,
                           bool overwrite = false);
    static bool moveFromTo(const std::string& from, const std::string& to, bool relativeToData = true,
                           bool overwrite = false);

    // Orders as the kit's directory sort does: two all-digit base names by value, else by name.
    bool operator<(const ofFile& other) const;

private:
    std::string path_;
};

class ofDirectory {
public:
    ofDirectory() = default;
    explicit ofDirectory(const std::string& path);

    void open(const std::string& path);
    const std::string& path() const { return path_; }
    bool exists() const;
    bool create(bool recursive = true);

    // Only list files with one of these extensions (without the dot, case-insensitive).
    void allowExt(const std::string& extension);
    void showHidden(bool show) { showHidden_ = show; }
    // Reads the folder's entries (sorted with sort()); returns their number.
    size_t listDir();
    size_t listDir(const std::string& path);
    void sort();

    size_t size() const { return files_.size(); }
    const std::vector<ofFile>& getFiles() const { return files_; }
    const ofFile& getFile(size_t i) const { return files_.at(i); }
    std::string getPath(size_t i) const { return files_.at(i).path(); }
    std::string getName(size_t i) const { return files_.at(i).getFileName(); }

    static bool doesDirectoryExist(const std::string& path, bool relativeToData = true);
    static bool createDirectory(const std::string& path, bool relativeToData = true, bool recursive = false);
    static bool removeDirectory(const std::string& path, bool deleteIfNotEmpty, bool relativeToData = true);

private:
    std::string path_;
    std::vector<std::string> extensions_;
    std::vector<ofFile> files_;
    bool showHidden_ = false;
};

// The kit's natural order of names: both all digits compares by value, otherwise byte-wise.
bool ofNaturalLess(const std::string& a, const std::string& b);

namespace ofkit {

// While one exists on a thread, it collects the files the kit reads there for drawing (shader
// programs, pictures, fonts), each once, as the paths were given (relative ones below the data
// root): what a picture drawn meanwhile was made from. A nested recorder collects alone until it
// ends.
class FileReadRecorder {
public:
    FileReadRecorder();
    ~FileReadRecorder();
    FileReadRecorder(const FileReadRecorder&) = delete;
    FileReadRecorder& operator=(const FileReadRecorder&) = delete;

    const std::vector<std::string>& paths() const { return paths_; }

private:
    friend void noteFileRead(const std::string& path);
    std::vector<std::string> paths_;
    FileReadRecorder* outer_;
};

// Tells this thread's recorder, if any, that the file is read.
void noteFileRead(const std::string& path);

}  // namespace ofkit
