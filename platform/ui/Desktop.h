#pragma once
// Handing things to the desktop: opening a link or a file with the user's default application
// (xdg-open) and showing a file in the file manager (the session bus's FileManager1, else its
// folder is opened). The programs are started directly with exactly one target argument, never
// through a shell, and reaped in the background; the calls return at once and work from any
// thread.
#include <functional>
#include <string>

namespace ui {

// True for the text openExternal accepts: an http or https URL with a host, a mailto: URL with
// one address (local part "@" domain, then optionally a "?" query), or an absolute path. URLs
// hold no spaces or control characters. Everything else (other schemes, file URLs, relative
// paths, empty text, text with a NUL byte) is refused.
bool isOpenableTarget(const std::string& target);

// Why the desktop did not open a target, in words for the person who asked.
using OpenFailure = std::function<void(const std::string& reason)>;

// Opens the link or the file with the user's default application (a mail link in the mail
// program). False, after a log line, when the target is refused or the opener cannot be started;
// nothing is started then and `failed` runs at once. When the opener starts but cannot open the
// target (no browser, no handler for the kind of link), `failed` runs later on the main queue.
bool openExternal(const std::string& target, OpenFailure failed = {});

// Shows the file (absolute path) selected in the file manager; when no file manager answers on
// the session bus, opens the folder that holds it. False when the path is refused or nothing
// could be started. `failed` runs when the folder could not be shown either (as for openExternal).
bool revealInFileManager(const std::string& path, OpenFailure failed = {});

// The file URL of an absolute path, every byte outside the unreserved set and "/" percent-encoded
// (so spaces, commas, quotes and bytes that are not UTF-8 survive).
std::string fileUrlForPath(const std::string& path);

}  // namespace ui
