/*
 * Wraps std::filesystem for single files and folder listings, and keeps a per-thread record of the
 * files the kit reads. An object resolves its path once through ofToDataPath and works on the
 * stored result, while the static helpers resolve on each call and only when relativeToData is
 * set. A folder is opened, optionally filtered, then read by listDir, which keeps the sorted
 * entries until the next open or listing. Recorders form a stack through a thread-local pointer,
 * and noteFileRead reports to the innermost one.
 */
#include "platform/kit/ofFileUtils.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/kit/ofUtils.h"

namespace fs = std::filesystem;

namespace {

std::string resolve(const std::string& path, bool relativeToData) {
    return relativeToData ? ofToDataPath(path) : path;
}

// An empty text is not a number here, so it is compared byte-wise. The unsigned char parameter
// matters: isdigit is undefined for the negative values that bytes above 127 can have as plain
// char.
bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Compares two all-digit texts by value without overflowing: fewer significant digits is smaller.
bool digitsLess(const std::string& a, const std::string& b) {
    // Without leading zeros the length alone ranks most pairs: "007" becomes "7" and is less than
    // "10". "000" becomes empty, below any other value.
    auto strip = [](const std::string& s) {
        size_t i = s.find_first_not_of('0');
        return i == std::string::npos ? std::string() : s.substr(i);
    };
    std::string x = strip(a), y = strip(b);
    if (x.size() != y.size()) return x.size() < y.size();
    // With equal lengths, byte order of digits is also numeric order.
    return x < y;
}

}  // namespace

// "2" comes before "10" by value, but "a10" comes before "a2", since a single non-digit makes the
// comparison byte-wise.
bool ofNaturalLess(const std::string& a, const std::string& b) {
    if (allDigits(a) && allDigits(b)) return digitsLess(a, b);
    return a < b;
}

ofFile::ofFile(const std::string& path) : path_(ofToDataPath(path)) {}

bool ofFile::exists() const {
    std::error_code ec;
    return !path_.empty() && fs::exists(path_, ec);
}
bool ofFile::isFile() const {
    std::error_code ec;
    return fs::is_regular_file(path_, ec);
}
bool ofFile::isDirectory() const {
    std::error_code ec;
    return fs::is_directory(path_, ec);
}
std::string ofFile::getAbsolutePath() const { return fs::absolute(path_).lexically_normal().string(); }
std::string ofFile::getFileName() const { return fs::path(path_).filename().string(); }
std::string ofFile::getBaseName() const { return fs::path(path_).stem().string(); }
// extension() yields ".mov" with its dot. The empty case must return early, as substr(1) throws on
// an empty string.
std::string ofFile::getExtension() const {
    std::string e = fs::path(path_).extension().string();
    return e.empty() ? e : e.substr(1);
}
std::string ofFile::getEnclosingDirectory() const { return fs::path(path_).parent_path().string(); }
uint64_t ofFile::getSize() const {
    std::error_code ec;
    // Failure is reported as 0, so a caller cannot tell an empty file from one that is missing or
    // is a folder.
    auto n = fs::file_size(path_, ec);
    return ec ? 0 : n;
}
bool ofFile::operator<(const ofFile& other) const {
    std::string a = getBaseName(), b = other.getBaseName();
    // Equal base names such as 1.jpg and 1.png fall through to the path comparison, which gives
    // them an order.
    if (allDigits(a) && allDigits(b) && a != b) return digitsLess(a, b);
    return path_ < other.path_;
}

bool ofFile::doesFileExist(const std::string& path, bool relativeToData) {
    std::error_code ec;
    return !path.empty() && fs::exists(resolve(path, relativeToData), ec);
}

bool ofFile::removeFile(const std::string& path, bool relativeToData) {
    std::error_code ec;
    // remove returns false without an error when nothing was there; it also deletes an empty
    // folder.
    return fs::remove(resolve(path, relativeToData), ec);
}

bool ofFile::copyFromTo(const std::string& from, const std::string& to, bool relativeToData, bool overwrite) {
    std::error_code ec;
    auto opts = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    return fs::copy_file(resolve(from, relativeToData), resolve(to, relativeToData), opts, ec) && !ec;
}

bool ofFile::moveFromTo(const std::string& from, const std::string& to, bool relativeToData, bool overwrite) {
    std::error_code ec;
    std::string dst = resolve(to, relativeToData);
    // rename replaces an existing destination file, so this test is what honours overwrite =
    // false.
    if (!overwrite && fs::exists(dst, ec)) return false;
    fs::rename(resolve(from, relativeToData), dst, ec);
    return !ec;
}

ofDirectory::ofDirectory(const std::string& path) { open(path); }

// Drops the old listing but keeps the extension filter and the hidden setting, which apply to the
// next folder too.
void ofDirectory::open(const std::string& path) {
    path_ = ofToDataPath(path);
    files_.clear();
}

bool ofDirectory::exists() const {
    std::error_code ec;
    return fs::is_directory(path_, ec);
}

bool ofDirectory::create(bool recursive) {
    std::error_code ec;
    if (recursive) fs::create_directories(path_, ec);
    else fs::create_directory(path_, ec);
    // Creating a folder that is already there returns false, so the result is taken from its
    // presence afterwards.
    return exists();
}

// Calls add up. ".MOV" is stored as "mov", matching the lower-cased extension that listDir looks
// up.
void ofDirectory::allowExt(const std::string& extension) {
    std::string e = extension;
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    extensions_.push_back(lower(e));
}

size_t ofDirectory::listDir(const std::string& path) {
    open(path);
    return listDir();
}

size_t ofDirectory::listDir() {
    files_.clear();
    std::error_code ec;
    // The error_code forms end the loop instead of throwing; a missing folder gives 0, and entries
    // read before an error are kept.
    for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!showHidden_ && !name.empty() && name[0] == '.') continue;
        ofFile file(it->path().string());
        // Folders bypass the filter, so a listing limited to "mov" still contains subfolders.
        if (!extensions_.empty() && !file.isDirectory()) {
            std::string ext = lower(file.getExtension());
            if (std::find(extensions_.begin(), extensions_.end(), ext) == extensions_.end()) continue;
        }
        files_.push_back(std::move(file));
    }
    sort();
    return files_.size();
}

void ofDirectory::sort() { std::sort(files_.begin(), files_.end()); }

bool ofDirectory::doesDirectoryExist(const std::string& path, bool relativeToData) {
    std::error_code ec;
    return fs::is_directory(resolve(path, relativeToData), ec);
}

bool ofDirectory::createDirectory(const std::string& path, bool relativeToData, bool recursive) {
    std::error_code ec;
    std::string p = resolve(path, relativeToData);
    if (recursive) fs::create_directories(p, ec);
    else fs::create_directory(p, ec);
    return fs::is_directory(p, ec);
}

bool ofDirectory::removeDirectory(const std::string& path, bool deleteIfNotEmpty, bool relativeToData) {
    std::error_code ec;
    std::string p = resolve(path, relativeToData);
    // remove_all returns the number of entries deleted, so a missing folder gives false. On error
    // it returns the largest value, which is above 0, hence the test of ec.
    if (deleteIfNotEmpty) return fs::remove_all(p, ec) > 0 && !ec;
    return fs::remove(p, ec);
}

namespace ofkit {
namespace {
thread_local FileReadRecorder* currentRecorder = nullptr;
}  // namespace

// Recorders must end in reverse order on the thread that made them, because each destructor puts
// back the pointer saved here.
FileReadRecorder::FileReadRecorder() : outer_(currentRecorder) { currentRecorder = this; }

FileReadRecorder::~FileReadRecorder() { currentRecorder = outer_; }

void noteFileRead(const std::string& path) {
    FileReadRecorder* recorder = currentRecorder;
    if (!recorder || path.empty()) return;
    // Paths are compared as text, in order of first read, so two spellings of one file are both
    // kept.
    if (std::find(recorder->paths_.begin(), recorder->paths_.end(), path) == recorder->paths_.end())
        recorder->paths_.push_back(path);
}

}  // namespace ofkit
