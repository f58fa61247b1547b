// One instance per user: the listener, the hand-over, stale sockets and misbehaving peers.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "app/shell/SingleInstance.h"

namespace fs = std::filesystem;

namespace {

fs::path socketPath(const std::string& name) { return fs::path(std::getenv("VELORAN_TEST_ROOT")) / name; }

// Polls the listener until a message arrives or a second has passed.
std::vector<std::string> pollFor(SingleInstance& listener, double seconds = 1.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::string> all;
    while (std::chrono::steady_clock::now() < end) {
        for (auto& message : listener.poll()) all.push_back(message);
        if (!all.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return all;
}

sockaddr_un addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    return address;
}

int connectTo(const fs::path& path, int flags = 0) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | flags, 0);
    const sockaddr_un address = addressOf(path);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && !(flags & SOCK_NONBLOCK)) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket bound at the path that nobody accepts on yet.
int boundSocket(const fs::path& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(SingleInstanceTest, FirstLaunchListensPrivatelyAndALaterOneHandsOverItsLink) {
    const fs::path path = socketPath("one.sock");
    SingleInstance::Role role;
    auto listener = SingleInstance::claim(path, "", &role);
    ASSERT_TRUE(listener);
    EXPECT_EQ(role, SingleInstance::Role::primary);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::thread second([&] {
        SingleInstance::Role secondRole;
        EXPECT_FALSE(SingleInstance::claim(path, "veloran://strands/abc", &secondRole));
        EXPECT_EQ(secondRole, SingleInstance::Role::handedOver);
    });
    const auto messages = pollFor(*listener);
    second.join();
    EXPECT_EQ(messages, std::vector<std::string>{"veloran://strands/abc"});

    // An overlong or multi-line argument is still a later launch: it hands over nothing and exits.
    for (const std::string& odd : {std::string(SingleInstance::MaxMessage + 1, 'x'), std::string("veloran://strands/a\nb")}) {
        std::thread later([&] {
            SingleInstance::Role laterRole;
            EXPECT_FALSE(SingleInstance::claim(path, odd, &laterRole));
            EXPECT_EQ(laterRole, SingleInstance::Role::handedOver);
        });
        EXPECT_EQ(pollFor(*listener), std::vector<std::string>{""});
        later.join();
    }

    // The socket goes with the listener.
    listener.reset();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}

// A running instance that does not answer (stopped, or its main thread hung) hands the later
// launch nothing: the launch gives up within the hand-over time, and the instance finds no
// message once it runs again. A listener whose queue is full is given up on alike.
TEST(SingleInstanceTest, AnInstanceThatDoesNotAnswerGetsNothingAndTheLaunchGivesUpInTime) {
    const fs::path path = socketPath("silent.sock");
    SingleInstance::Role role;
    auto listener = SingleInstance::claim(path, "", &role);
    ASSERT_TRUE(listener);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SingleInstance::claim(path, "veloran://strands/abc", &role));
    EXPECT_EQ(role, SingleInstance::Role::notResponding);
    const auto limit = std::chrono::duration<double>(SingleInstance::HandoverSeconds + 0.5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    EXPECT_TRUE(pollFor(*listener, 0.3).empty()) << "the link was handed over after all";

    // A listener that never takes anyone in: its queue fills up, and a launch is not let in.
    const fs::path full = socketPath("full.sock");
    const int server = boundSocket(full);
    ASSERT_GE(server, 0);
    ASSERT_EQ(listen(server, 0), 0);
    std::vector<int> waiting;
    for (int i = 0; i < 4; ++i) waiting.push_back(connectTo(full, SOCK_NONBLOCK));
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SingleInstance::claim(full, "", &role));
    EXPECT_EQ(role, SingleInstance::Role::notResponding);
    EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
    for (int fd : waiting) close(fd);
    close(server);
}

TEST(SingleInstanceTest, AStaleSocketIsReplacedAndOtherFilesAreLeftAlone) {
    const fs::path path = socketPath("stale.sock");
    {
        // A socket nobody listens on any more (a crashed instance).
        const int fd = boundSocket(path);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    SingleInstance::Role role;
    auto listener = SingleInstance::claim(path, "", &role);
    EXPECT_TRUE(listener);
    EXPECT_EQ(role, SingleInstance::Role::primary);

    const fs::path file = socketPath("not-a-socket");
    { std::ofstream(file) << "keep"; }
    EXPECT_FALSE(SingleInstance::claim(file, "", &role));
    EXPECT_EQ(role, SingleInstance::Role::alone);
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(SingleInstanceTest, OverlongSlowAndSilentPeersAreDroppedWithoutBlocking) {
    const fs::path path = socketPath("peers.sock");
    SingleInstance::Role role;
    auto listener = SingleInstance::claim(path, "", &role);
    ASSERT_TRUE(listener);

    // Too long: dropped, even once its newline comes.
    const int longPeer = connectTo(path);
    const std::string tooLong(SingleInstance::MaxMessage + 10, 'x');
    ASSERT_EQ(send(longPeer, tooLong.data(), tooLong.size(), MSG_NOSIGNAL), ssize_t(tooLong.size()));
    send(longPeer, "\n", 1, MSG_NOSIGNAL);
    // Silent: connects and sends nothing; poll must not wait for it.
    const int silentPeer = connectTo(path);
    ASSERT_GE(silentPeer, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(listener->poll().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // A well-formed message from a third peer still arrives, cut at its newline.
    const int goodPeer = connectTo(path);
    const std::string good = "veloran://strands/ok\ntrailing";
    send(goodPeer, good.data(), good.size(), MSG_NOSIGNAL);
    EXPECT_EQ(pollFor(*listener), std::vector<std::string>{"veloran://strands/ok"});
    // The silent one is let go after its time is up.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_TRUE(listener->poll().empty());
    char greeting[16];
    EXPECT_EQ(recv(silentPeer, greeting, sizeof(greeting), 0), 8);  // "veloran\n", never answered
    EXPECT_EQ(recv(silentPeer, greeting, 1, 0), 0);  // closed by the listener
    close(longPeer);
    close(silentPeer);
    close(goodPeer);
}

TEST(SingleInstanceTest, TheRuntimeFolderMustBeTheUsersOwnAndClosedToOthers) {
    const fs::path folder = socketPath("runtime");
    fs::create_directory(folder);
    const char* previous = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = previous ? previous : "";
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(SingleInstance::defaultSocketPath(), (folder / "veloran.sock").string());
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(SingleInstance::defaultSocketPath(), std::nullopt);
    setenv("XDG_RUNTIME_DIR", "relative/path", 1);
    EXPECT_EQ(SingleInstance::defaultSocketPath(), std::nullopt);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::defaultSocketPath(), std::nullopt);
    if (previous) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST(SingleInstanceTest, APeerOfAnotherUserIsRefusedEvenWhenItCanReachTheSocket) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    const fs::path path = socketPath("others.sock");
    SingleInstance::Role role;
    auto listener = SingleInstance::claim(path, "", &role);
    ASSERT_TRUE(listener);
    // Opened up on purpose, so only the peer check stands between the other user and the listener.
    chmod(fs::path(std::getenv("VELORAN_TEST_ROOT")).c_str(), 0755);
    chmod(path.c_str(), 0666);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = connectTo(path);
        if (fd < 0) _exit(3);
        const std::string link = "veloran://strands/fromanother\n";
        _exit(send(fd, link.data(), link.size(), MSG_NOSIGNAL) == ssize_t(link.size()) ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "the other user cannot reach the test folder";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(pollFor(*listener, 0.5).empty());
}
