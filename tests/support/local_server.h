#pragma once
// A sound server for a test, started and killed by it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scoped_environment.h"

extern char** environ;

namespace plindor::test {

// A sound server of the test's own, PulseAudio's or PipeWire's (pipewire,
// wireplumber and pipewire-pulse in a D-Bus session and a runtime folder of
// their own, as a desktop runs them), playing into a null sink whose monitor
// is recorded; killed and started again as a desktop's would be after a
// crash. While it is there, PULSE_SERVER (and for PipeWire
// PIPEWIRE_RUNTIME_DIR) point at it, for the test and what it starts.
class LocalServer {
public:
    explicit LocalServer(std::string kind = "pulseaudio")
        : kind_(std::move(kind)),
          dir_(std::filesystem::temp_directory_path() / ("plindor-" + kind_ + "-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
        socket_ = kind_ == "pipewire" ? runtime() / "pulse" / "native" : dir_ / "native";
        std::ofstream(dir_ / "default.pa") << "load-module module-null-sink sink_name=test rate=44100\n"
                                              "set-default-sink test\n"
                                              "load-module module-native-protocol-unix socket="
                                           << socket_.string() << " auth-anonymous=1\n";
        environment_.set("PULSE_SERVER", "unix:" + socket_.string());
        if (kind_ == "pipewire") environment_.set("PIPEWIRE_RUNTIME_DIR", runtime().string());
    }
    ~LocalServer() {
        kill();
        environment_.restore();
        std::filesystem::remove_all(dir_);
    }
    // Starts the server, and the monitor's recording afresh; false when
    // either cannot be started.
    bool start() {
        // A killed server's sockets are left behind: PipeWire's helpers are
        // to wait for the new one's.
        std::filesystem::remove(socket_);
        std::filesystem::remove(runtime() / "pipewire-0");
        std::filesystem::remove(runtime() / "pipewire-0.lock");
        // The server reads and writes nothing of the user's: its home, its
        // runtime folder and its D-Bus session are its own. Nor does it take
        // the period the game asks its own streams for, as a desktop's
        // server never sees the game's environment.
        const std::string home = "HOME=" + dir_.string(), runtimeDir = "XDG_RUNTIME_DIR=" + runtime().string();
        std::vector<const char*> own = {"env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_STATE_HOME", "-u", "XDG_DATA_HOME",
                                        "-u", "DBUS_SESSION_BUS_ADDRESS", "-u", "PIPEWIRE_LATENCY", home.c_str(),
                                        runtimeDir.c_str()};
        if (kind_ == "pipewire") {
            // Its session manager and pulseaudio service once PipeWire listens.
            own.insert(own.end(), {"dbus-run-session", "--", "sh", "-c",
                                   "pipewire & while [ ! -S \"$XDG_RUNTIME_DIR/pipewire-0\" ]; do sleep 0.05; done; "
                                   "wireplumber & pipewire-pulse & wait"});
            server_ = spawn(own, dir_ / "log", true);
        } else {
            const std::string command = "exec pulseaudio -n -F " + (dir_ / "default.pa").string() +
                                        " --exit-idle-time=-1 --daemonize=no --use-pid-file=no";
            own.insert(own.end(), {"sh", "-c", command.c_str()});
            server_ = spawn(own, dir_ / "log");
        }
        for (int i = 0; i < 100 && server_ > 0; ++i) {
            if (std::filesystem::exists(socket_) && std::system("pactl info >/dev/null 2>&1") == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (server_ <= 0 || std::system("pactl info >/dev/null 2>&1") != 0) return false;
        if (kind_ == "pipewire") {
            // On a busy machine the pulseaudio service may answer before it
            // can make a sink ("Not supported"): asked again for a while.
            const auto untilDone = [](const char* command) {
                for (int i = 0; i < 50; ++i) {
                    if (std::system(command) == 0) return true;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                return false;
            };
            if (!untilDone("pactl load-module module-null-sink sink_name=test rate=48000 >/dev/null 2>&1") ||
                !untilDone("pactl set-default-sink test >/dev/null 2>&1"))
                return false;
            // The session manager takes the sink as the default a moment later.
            for (int i = 0; i < 100 && std::system("pactl info 2>/dev/null | grep -q '^Default Sink: test$'") != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::filesystem::remove(monitor());
        recorder_ = spawn({"sh", "-c", ("exec parec -d test.monitor --raw --format=s16le --rate=44100 --channels=2 "
                                        "--latency-msec=20 >" + monitor().string()).c_str()});
        // parec takes a second or two to write its first samples.
        for (int i = 0; i < 100 && recorder_ > 0 && position() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return recorder_ > 0 && position() > 0;
    }
    // The server dies at once, as in a crash, and its socket stays behind.
    // PipeWire's processes and their D-Bus daemon go together.
    void kill() {
        for (pid_t* p : {&recorder_, &server_}) {
            if (*p <= 0) continue;
            if (p == &server_ && kind_ == "pipewire") ::kill(-*p, SIGKILL);
            ::kill(*p, SIGKILL);
            waitpid(*p, nullptr, 0);
            *p = 0;
        }
    }
    std::filesystem::path monitor() const { return dir_ / "monitor.raw"; }
    // Everything the server and the recorder said on stderr.
    std::filesystem::path log() const { return dir_ / "log"; }
    // Bytes recorded so far: where "now" is on the monitor.
    std::uintmax_t position() const {
        std::error_code ec;
        const auto n = std::filesystem::file_size(monitor(), ec);
        return ec ? 0 : n;
    }
    // The samples recorded after byte `from` (both channels).
    std::vector<std::int16_t> recordedAfter(std::uintmax_t from) const {
        std::ifstream f(monitor(), std::ios::binary);
        f.seekg(std::streamoff(from));
        std::vector<std::int16_t> s((position() - from) / 2);
        f.read(reinterpret_cast<char*>(s.data()), std::streamsize(s.size() * 2));
        return s;
    }
    // Samples louder than `threshold` recorded after byte `from`.
    int loudAfter(std::uintmax_t from, int threshold = 300) const {
        int n = 0;
        for (std::int16_t v : recordedAfter(from)) n += std::abs(int(v)) > threshold;
        return n;
    }

private:
    // Starts `argv` with its errors in `log`; in a session of its own, so
    // that it and everything it starts can be killed together, when
    // `ownSession`.
    static pid_t spawn(std::vector<const char*> argv, const std::filesystem::path& log = "/dev/null",
                       bool ownSession = false) {
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownSession) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        pid_t pid = 0;
        const int r =
            posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv.data()), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        return r == 0 ? pid : 0;
    }
    std::filesystem::path runtime() const { return dir_ / "runtime"; }
    std::string kind_;
    std::filesystem::path dir_, socket_;
    ScopedEnvironment environment_;  // the variables it points at itself
    pid_t server_ = 0, recorder_ = 0;
};

}  // namespace plindor::test
