// Opening links and files and revealing files through the real xdg-open and dbus-send: a test
// desktop handler, made the default application for web links, PDF files and folders, records the
// arguments it is given; a private session bus with dbus-monitor shows the file manager call.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "platform/ui/Desktop.h"
#include "platform/ui/MainQueue.h"

namespace fs = std::filesystem;

namespace {

// Keeps every byte, the NULs between recorded arguments included. A file that cannot be opened
// reads as empty text, which suits callers that poll.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the file is complete when the
// function returns and a script can be run right away. The parent folder must exist, and a failed
// write is not reported.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Polls every 20 milliseconds and asks once more after the deadline, so a condition that came true
// during the last sleep still counts. The condition is called many times and may act each time, as
// the one that sends pings does.
template <class Done>
bool waitUntil(Done done, double seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Sets environment variables for the test's lifetime and puts the old values back after it.
class EnvironmentOverride {
public:
    void set(const char* name, const std::optional<std::string>& value) {
        // The pointer refers to the environment itself, so the text is copied before apply()
        // changes the variable.
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        apply(name, value);
    }
    ~EnvironmentOverride() {
        // Goes backwards because a name can be set twice. If PATH goes from A to B to C, the saved
        // values are A then B, and restoring B before A ends at A.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first.c_str(), it->second);
    }

private:
    // No value means the variable is removed, which programs can tell apart from an empty one.
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A child process of the test, stopped and reaped when the object goes.
class Child {
public:
    // Starts args[0], looked up in PATH, with its standard output going to the given file. The
    // constructor does not wait for the program or report a failed start, so callers wait for a
    // sign of life.
    Child(const std::vector<std::string>& args, const fs::path& output) {
        // Everything the child needs is made before the fork: other threads may hold locks.
        std::vector<char*> argv;
        // The pointers lead into args, which outlives the constructor. execvp wants non-const
        // pointers but does not change the texts.
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // The close-on-exec flag drops this descriptor when the program starts. The copy that dup2
        // makes as standard output does not inherit the flag and stays open.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid_ = fork();
        if (pid_ == 0) {
            if (out >= 0) dup2(out, 1);
            execvp(argv[0], argv.data());
            // Reached only if execvp failed. _exit skips the exit handlers and buffered output
            // copied from the test process, which must not run twice.
            _exit(127);
        }
        if (out >= 0) close(out);
    }
    ~Child() {
        // After a failed fork pid_ is -1, and kill(-1) would signal every process the user is
        // allowed to signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // Blocks until the child has ended, so this class suits only programs that stop on
        // SIGTERM.
        waitpid(pid_, nullptr, 0);
    }
    // A copy would signal and reap the same process id a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t pid_ = -1;
};

// Gives each test a private desktop setup. xdg-open finds the handler through mimeapps.list and
// the desktop entry, the handler script leaves a file in records_, and runs() turns those files
// back into argument lists.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "desktop" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Records left by an earlier run would otherwise be counted as runs of this one.
        fs::remove_all(root_);
        for (const char* sub : {"data/applications", "config", "records", "files", "work"}) fs::create_directories(root_ / sub);
        records_ = root_ / "records";

        // Each run of the handler leaves one record: its arguments, each followed by a NUL byte.
        const fs::path handler = root_ / "handler.sh";
        // The record is written under a .part name and then renamed within the same folder, so
        // runs() does not see one half written. The shell's process id in the final name keeps
        // handlers running side by side apart.
        writeFile(handler, "#!/bin/sh\n"
                           "record=$(mktemp \"" + records_.string() + "/.part.XXXXXX\")\n"
                           "printf '%s\\0' \"$@\" > \"$record\"\n"
                           "mv \"$record\" \"" + records_.string() + "/run.$$\"\n");
        fs::permissions(handler, fs::perms::owner_all);
        // The %u field stands for a single target, so a launch is expected to record one argument.
        writeFile(root_ / "data/applications/veloran-test-handler.desktop",
                  "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + handler.string() + " %u\n");
        writeFile(root_ / "config/mimeapps.list", "[Default Applications]\n"
                                                  "x-scheme-handler/https=veloran-test-handler.desktop\n"
                                                  "x-scheme-handler/http=veloran-test-handler.desktop\n"
                                                  "x-scheme-handler/mailto=veloran-test-handler.desktop\n"
                                                  "application/pdf=veloran-test-handler.desktop\n"
                                                  "inode/directory=veloran-test-handler.desktop\n");

        env_.set("XDG_DATA_HOME", (root_ / "data").string());
        env_.set("XDG_CONFIG_HOME", (root_ / "config").string());
        // Makes xdg-open take its generic route, which reads the files above, instead of calling a
        // particular desktop's own opener.
        env_.set("XDG_CURRENT_DESKTOP", "X-Generic");
        // xdg-open can fall back on BROWSER, which could start a real browser instead of the
        // handler.
        env_.set("BROWSER", std::nullopt);
        // xdg-open asks only whether a display is named; the handler needs none.
        if (!std::getenv("DISPLAY")) env_.set("DISPLAY", ":99");
        // No socket exists at this address, so a reveal cannot reach the file manager of whoever
        // runs the tests.
        env_.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "no-bus").string());
        // Whatever a target's text might run would run here.
        previousDirectory_ = fs::current_path();
        fs::current_path(root_ / "work");
    }
    // The variables come back slightly later, when env_ is destroyed with the fixture.
    void TearDown() override { fs::current_path(previousDirectory_); }

    // The argument lists the handler was run with, once `count` runs are recorded.
    std::multiset<std::vector<std::string>> runs(size_t count) {
        std::multiset<std::vector<std::string>> result;
        // The result of the wait is ignored on purpose: after a timeout the records found so far
        // are returned, and the caller's comparison fails showing them. More than `count` records
        // are returned too, if they are there.
        waitUntil([&] {
            size_t done = 0;
            for (const auto& entry : fs::directory_iterator(records_))
                if (entry.path().filename().string().rfind("run.", 0) == 0) ++done;
            return done >= count;
        });
        for (const auto& entry : fs::directory_iterator(records_)) {
            if (entry.path().filename().string().rfind("run.", 0) != 0) continue;
            std::vector<std::string> args;
            const std::string text = readAll(entry.path());
            size_t start = 0;
            // Each NUL ends one argument, so "a\0\0" gives "a" and an empty argument. Text after
            // the last NUL would be dropped.
            for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
                args.push_back(text.substr(start, end - start));
            // Handlers finish in no fixed order and neither does the folder listing have one,
            // hence a multiset, which also keeps equal runs apart.
            result.insert(args);
        }
        return result;
    }

    // The name may include a folder, which must already exist because writeFile makes none.
    fs::path pdf(const std::string& name) {
        const fs::path path = root_ / "files" / name;
        writeFile(path, "%PDF-1.4\n%test\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
        return path;
    }

    // Odd names and links in these tests carry `touch pwned`. A shell that ran it would leave the
    // file in its current folder, so the likely ones are checked.
    bool nothingRanFromText() const {
        return !fs::exists(root_ / "work" / "pwned") && !fs::exists(root_ / "pwned") && !fs::exists(root_ / "files" / "pwned");
    }

    fs::path root_, records_, previousDirectory_;
    EnvironmentOverride env_;
};

}  // namespace

// The table fixes the rules by example: schemes match in either case, a link may hold %20 but no
// raw space or control character, and a mail link needs exactly one address with text on both
// sides of the @. Spaces are fine in an absolute path, which is no link.
TEST(DesktopTargets, OnlyWebLinksMailLinksAndAbsolutePathsAreOpenable) {
    const struct {
        // A std::string, so that the last target can hold a NUL: 10 bytes of "/path/with", the NUL
        // and 3 more make the 14 given there.
        std::string target;
        bool openable;
    } cases[] = {
        {"https://example.com/", true},
        {"http://example.com/a?b=c#d", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"https://example.com/p?q=$(touch pwned)'\"", false},  // a space
        {"https://example.com/p?q=$(touch%20pwned)'\"", true},
        {"/absolute/path with spaces.pdf", true},
        {"/", true},
        {"", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"relative/file.pdf", false},
        {"./file.pdf", false},
        {"-h", false},
        {"--manual", false},
        {"ftp://example.com/", false},
        {"mailto:someone@example.com", true},
        {"MAILTO:someone@example.com?subject=Veloran%20Feedback", true},
        {"mailto:", false},
        {"mailto:someone", false},
        {"mailto:@example.com", false},
        {"mailto:someone@", false},
        {"mailto:a@example.com,b@example.com", false},
        {"mailto:a@example.com;b@example.com", false},
        {"mailto:<a@example.com>", false},
        {"mailto:a@b@example.com", false},
        {"mailto:a b@example.com", false},
        {"mailto:a@example.com?subject=two words", false},
        {"mailto:-a@example.com", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/\nsecond line", false},
        {"https://example.com/\x7f", false},
        {std::string("/path/with\0nul", 14), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::isOpenableTarget(c.target), c.openable) << c.target;
}

TEST(DesktopTargets, FileUrlsKeepEveryByte) {
    // Slashes, letters and - _ . ~ stay, and other bytes become %XX, including 0xff, which is not
    // valid UTF-8. The comma matters because dbus-send splits array arguments at commas.
    EXPECT_EQ(ui::fileUrlForPath("/a b/c,d's/\xff-x_~.pdf"), "file:///a%20b/c%2Cd%27s/%FF-x_~.pdf");
}

TEST_F(DesktopTest, OddNamesReachTheHandlerWhole) {
    const std::vector<std::string> names = {"name with spaces.pdf", "it's \"quoted\".pdf", "$(touch pwned).pdf",
                                            "-leading dash.pdf", "bad \xff\xfe utf8.pdf", "semi;colon & amp|pipe`tick`.pdf"};
    std::multiset<std::vector<std::string>> expected;
    for (const auto& name : names) {
        const std::string path = pdf(name).string();
        // Opens follow each other without waiting, so several handlers may be running at once.
        ASSERT_TRUE(ui::openExternal(path)) << name;
        expected.insert({path});
    }
    const std::string link = "https://example.com/p?q=$(touch%20pwned)&x='y'\"z\"";
    ASSERT_TRUE(ui::openExternal(link));
    expected.insert({link});

    // Seven runs are awaited, six files and the link, and each must have received its target as a
    // single unchanged argument.
    EXPECT_EQ(runs(expected.size()), expected);
    // Checked only after the handlers have recorded their runs, since an earlier look could miss a
    // command that was still to run.
    EXPECT_TRUE(nothingRanFromText());
}

TEST_F(DesktopTest, RefusedTargetsStartNothing) {
    // The file really exists, so the refusals below come from the form of the target and not from
    // a missing file.
    const fs::path relative = pdf("relative.pdf");
    for (const std::string target : {"javascript:alert(1)", "relative.pdf", "files/relative.pdf", "", "-h",
                                     "file:///etc/hostname", "mailto:a@example.com,b@example.com", "https://"}) {
        EXPECT_FALSE(ui::openExternal(target)) << target;
    }
    fs::current_path(root_ / "files");
    // From this folder the name leads to the existing file, and it is refused all the same.
    EXPECT_FALSE(ui::openExternal("relative.pdf"));
    fs::current_path(root_ / "work");

    // A target that opens after them is the only run recorded.
    ASSERT_TRUE(ui::openExternal("https://example.com/after"));
    EXPECT_EQ(runs(1), (std::multiset<std::vector<std::string>>{{"https://example.com/after"}}));
    // Nothing signals that a run did not happen, so late handlers get half a second to appear
    // before the records are counted again.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(runs(1).size(), 1u);
}

TEST_F(DesktopTest, RevealAsksTheFileManagerOnTheSessionBusThenOpensTheFolder) {
    // A private session bus, watched from the start.
    const fs::path config = root_ / "bus.conf";
    // The eavesdrop rules let dbus-monitor see calls addressed to other programs on this bus.
    writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:path=" + (root_ / "bus").string() +
                      "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                      "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                      "<allow own=\"*\"/></policy></busconfig>\n");
    // With --nofork the daemon stays the process that Child started, so the destructor stops the
    // daemon itself and not a parent that has already left.
    Child bus({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"}, root_ / "bus.out");
    const std::string address = "unix:path=" + (root_ / "bus").string();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(root_ / "bus"); }));
    // Replaces the dead address from SetUp, so that the reveal below talks to the watched bus.
    env_.set("DBUS_SESSION_BUS_ADDRESS", address);

    const fs::path monitorLog = root_ / "monitor.log";
    Child monitor({"dbus-monitor", "--address", address}, monitorLog);
    // The monitor is listening once it sees a ping sent after it started.
    ASSERT_TRUE(waitUntil([&] {
        // Sent again on each poll, because a signal sent before the monitor was attached is not
        // shown to it later.
        std::system(("dbus-send --bus=" + address + " --type=signal /veloran/test veloran.test.Ping >/dev/null 2>&1").c_str());
        return readAll(monitorLog).find("member=Ping") != std::string::npos;
    }));

    fs::create_directories(root_ / "files" / "odd, folder $(x)");
    // The comma, the $(x), the quote and the byte 0xff would each damage the URL or the command if
    // passed on unescaped.
    const fs::path file = pdf("odd, folder $(x)/it's a \xff file.pdf");
    ASSERT_TRUE(ui::revealInFileManager(file.string()));

    const std::string url = ui::fileUrlForPath(file.string());
    // Waits for the URL as well as the method name, since the log grows while it is read and the
    // arguments are printed after the header line.
    ASSERT_TRUE(waitUntil([&] {
        const std::string log = readAll(monitorLog);
        return log.find("member=ShowItems") != std::string::npos && log.find(url) != std::string::npos;
    })) << readAll(monitorLog);
    const std::string log = readAll(monitorLog);
    EXPECT_NE(log.find("interface=org.freedesktop.FileManager1"), std::string::npos);
    EXPECT_NE(log.find("destination=org.freedesktop.FileManager1"), std::string::npos);

    // Nothing owns the file manager's name on this bus, so the folder is opened instead.
    EXPECT_EQ(runs(1), (std::multiset<std::vector<std::string>>{{(root_ / "files" / "odd, folder $(x)").string()}}));
    EXPECT_TRUE(nothingRanFromText());
}

TEST_F(DesktopTest, RevealRefusesRelativePaths) {
    // Refusal shows in the return value at once, so there is nothing to wait for.
    EXPECT_FALSE(ui::revealInFileManager("files/relative.pdf"));
    EXPECT_FALSE(ui::revealInFileManager(""));
}

TEST_F(DesktopTest, AMailLinkReachesTheMailHandlerAsOneArgument) {
    const std::string feedback = "mailto:feedback@veloran.app?subject=Veloran%20Feedback";
    std::vector<std::string> failures;
    ASSERT_TRUE(ui::openExternal(feedback, [&](const std::string& reason) { failures.push_back(reason); }));
    // The whole link arrives, with the subject and its %20 still encoded.
    EXPECT_EQ(runs(1), (std::multiset<std::vector<std::string>>{{feedback}}));
    // Runs reports that are already queued, since a failure waiting there would leave the list
    // empty and go unnoticed.
    ui::MainQueue::shared().runDue();
    EXPECT_TRUE(failures.empty());
}

TEST_F(DesktopTest, AnOpenThatFailsSaysWhyOnTheMainQueue) {
    // The test plays the main thread here: it binds the queue to itself and runs it by hand below.
    ui::MainQueue::shared().bindToCurrentThread();
    // xdg-open is a script of the test's that finds no handler (its status 3) and records its call.
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // The name run.opener makes runs() count this record like one from the handler.
    writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" + (records_ / "run.opener").string() + "\"\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The script's folder comes first and so hides the real xdg-open, while the rest of PATH stays
    // usable.
    env_.set("PATH", bin.string() + ":" + std::getenv("PATH"));
    std::vector<std::string> failures;
    const auto failed = [&](const std::string& reason) { failures.push_back(reason); };
    ASSERT_TRUE(ui::openExternal("mailto:feedback@veloran.app", failed));
    EXPECT_EQ(runs(1), (std::multiset<std::vector<std::string>>{{"mailto:feedback@veloran.app"}}));
    // The record is written before the script exits, so seeing it does not mean the status is
    // known yet. The queue is run on each poll until the report arrives.
    EXPECT_TRUE(waitUntil([&] {
        ui::MainQueue::shared().runDue();
        return !failures.empty();
    }));
    EXPECT_EQ(failures, std::vector<std::string>{"no application is set up to open it"});
    // A refused target says so at once; an opener that cannot start, too.
    failures.clear();
    // The handler is called before openExternal returns, so the queue need not be run for this
    // report.
    EXPECT_FALSE(ui::openExternal("javascript:alert(1)", failed));
    EXPECT_EQ(failures, std::vector<std::string>{"links of this kind are not opened"});
    failures.clear();
    // This folder does not exist, so no program is found through PATH. The setting also holds for
    // the reveal below, which relies on it.
    env_.set("PATH", (root_ / "nowhere").string());
    EXPECT_FALSE(ui::openExternal("https://example.com/", failed));
    EXPECT_EQ(failures, std::vector<std::string>{"xdg-open could not be started"});
    // A file that cannot be shown: no file manager on the bus and no opener for its folder.
    failures.clear();
    EXPECT_FALSE(ui::revealInFileManager(pdf("shown.pdf").string(), failed));
    EXPECT_EQ(failures, std::vector<std::string>{"xdg-open could not be started"});
}
