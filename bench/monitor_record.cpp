// Records what PipeWire's sink SINK plays (its monitor) as 16-bit stereo at
// 48 kHz to FILE, and beside it FILE.times: for each graph cycle, the byte of
// the recording its buffer starts at and the moment (CLOCK_MONOTONIC, the
// graph's own clock) the sink played it; see recording_clock.h.
//   monitor_record SINK FILE [PIECE_MS]
//   monitor_record --at FILE        prints the byte of FILE playing now
// PIECE_MS (default 250) is the period the recorder asks for. Ask for more
// than any player's: PipeWire runs its whole graph at the shortest period
// any stream asks for, and a recorder asking for less (parec's 20 ms) would
// show the sound of a faster server than the player has. The recorder is
// passive, so that it never keeps the graph running by itself: where nothing
// plays, PipeWire stops the sink as it does for the player alone, and the
// recording has silence there. The cycles' times make the place of a press
// exact to the sample however long the period. (Through pipewire-pulse, the
// interpolated timing of a record stream drifted by a period and more.)
// Ends at SIGTERM or SIGINT.
#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <signal.h>
#include <spa/param/audio/format-utils.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recording_clock.h"

namespace {

constexpr int rate = 48000, channels = 2, frameBytes = 4;

// Where the recording goes: the samples to FILE, and for each piece the
// byte it starts at and when that byte played to FILE.times.
struct Output {
    std::FILE* samples = nullptr;
    std::FILE* times = nullptr;
    long long bytes = 0;
    std::vector<char> zeros;

    bool open(const std::string& file) {
        samples = std::fopen(file.c_str(), "wb");
        times = std::fopen((file + ".times").c_str(), "w");
        return samples && times;
    }
    void write(const void* data, std::size_t n) {
        if (data) {
            std::fwrite(data, 1, n, samples);
        } else {
            if (zeros.size() < n) zeros.resize(n);
            std::fwrite(zeros.data(), 1, n, samples);
        }
        bytes += static_cast<long long>(n);
    }
    void mark(std::int64_t ns) { std::fprintf(times, "%lld %lld\n", bytes, static_cast<long long>(ns)); }
    void flush() {
        std::fflush(samples);
        std::fflush(times);
    }
    void close() {
        if (samples) std::fclose(samples);
        if (times) std::fclose(times);
    }
};

// Each graph cycle's buffer and the cycle's time. The graph's thread only
// hands them over through a pipe, so that a slow disk never holds up a
// cycle (which would hold up the sink, and every stream on it); a thread of
// its own writes them out. A piece of no bytes marks the moment the stream
// was linked: the recording starts there.
struct Piece {
    std::int64_t ns;  // when its first sample played
    std::uint32_t bytes;
};

struct PipeWireRecorder {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    int pipe[2] = {-1, -1};
    std::mutex sending;  // a piece's two writes stay together
    bool linked = false;
    bool failed = false;

    void send(const Piece& piece, const void* data = nullptr) {
        std::lock_guard lock(sending);
        if (::write(pipe[1], &piece, sizeof piece) == ssize_t(sizeof piece) && data)
            (void)!::write(pipe[1], data, piece.bytes);
    }
};

void onProcess(void* self) {
    PipeWireRecorder& r = *static_cast<PipeWireRecorder*>(self);
    pw_buffer* b = pw_stream_dequeue_buffer(r.stream);
    if (!b) return;
    pw_time t{};
    if (pw_stream_get_time_n(r.stream, &t, sizeof t) < 0 || t.now <= 0) {  // no time for this cycle
        pw_stream_queue_buffer(r.stream, b);
        return;
    }
    spa_data& d = b->buffer->datas[0];
    const std::uint32_t offset = std::min(d.chunk->offset, d.maxsize);
    const std::uint32_t size = std::min(d.chunk->size, d.maxsize - offset);
    // The cycle's samples went through the sink `delay` before now.
    const std::int64_t delayNs = t.rate.denom ? t.delay * 1000000000 * t.rate.num / t.rate.denom : 0;
    const Piece piece{t.now - delayNs, size};
    if (d.data && size > 0) r.send(piece, static_cast<char*>(d.data) + offset);
    pw_stream_queue_buffer(r.stream, b);
}

void onState(void* self, pw_stream_state, pw_stream_state state, const char* error) {
    PipeWireRecorder& r = *static_cast<PipeWireRecorder*>(self);
    if (state == PW_STREAM_STATE_ERROR) {
        std::fprintf(stderr, "monitor_record: %s\n", error ? error : "stream error");
        r.failed = true;
        pw_main_loop_quit(r.loop);
    } else if (state >= PW_STREAM_STATE_PAUSED && !r.linked) {
        r.linked = true;
        r.send(Piece{bench::monotonicNs(), 0});
    }
}

void onQuit(void* self, int) { pw_main_loop_quit(static_cast<PipeWireRecorder*>(self)->loop); }

int recordPipeWire(const std::string& sink, Output& out, unsigned pieceMs) {
    // The loop takes the signals through a descriptor: no thread may take
    // them first, and threads keep the mask they start with.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    pw_init(nullptr, nullptr);
    PipeWireRecorder r;
    if (::pipe2(r.pipe, O_CLOEXEC) != 0) return 1;
    fcntl(r.pipe[1], F_SETPIPE_SZ, 1 << 20);
    std::thread writer([&] {
        Piece piece{};
        std::vector<char> data;
        auto readAll = [&](void* to, std::size_t n) {
            for (std::size_t got = 0; got < n;) {
                const ssize_t k = ::read(r.pipe[0], static_cast<char*>(to) + got, n - got);
                if (k <= 0) return false;
                got += std::size_t(k);
            }
            return true;
        };
        bool started = false;
        std::int64_t expected = 0;  // when the next piece would start
        while (readAll(&piece, sizeof piece)) {
            if (piece.bytes == 0) {  // linked: silence from here until the first cycle
                if (!started) out.mark(piece.ns), out.flush();
                expected = started ? expected : piece.ns;
                started = true;
                continue;
            }
            data.resize(piece.bytes);
            if (!readAll(data.data(), data.size())) break;
            // The graph stood still (nothing but the recorder on the sink):
            // the sink played silence meanwhile, and so does the recording.
            // (Not a rounding's sample; and never more than a minute, whatever the clock says.)
            const std::int64_t holeNs = started ? std::min<std::int64_t>(piece.ns - expected, 60000000000) : 0;
            const std::int64_t hole = holeNs * rate / 1000000000;
            if (hole >= 64) out.write(nullptr, std::size_t(hole) * frameBytes);
            started = true;
            expected = piece.ns + std::int64_t(piece.bytes / frameBytes) * 1000000000 / rate;
            out.mark(piece.ns);
            out.write(data.data(), data.size());
            out.flush();
        }
    });
    r.loop = pw_main_loop_new(nullptr);
    pw_loop_add_signal(pw_main_loop_get_loop(r.loop), SIGTERM, onQuit, &r);
    pw_loop_add_signal(pw_main_loop_get_loop(r.loop), SIGINT, onQuit, &r);
    const std::string latency = std::to_string(pieceMs * rate / 1000) + "/" + std::to_string(rate);
    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                                             PW_KEY_MEDIA_ROLE, "Production", PW_KEY_STREAM_CAPTURE_SINK, "true",
                                             PW_KEY_TARGET_OBJECT, sink.c_str(), PW_KEY_NODE_LATENCY,
                                             latency.c_str(), "node.passive", "true", nullptr);
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = onState;
        e.process = onProcess;
        return e;
    }();
    r.stream = pw_stream_new_simple(pw_main_loop_get_loop(r.loop), "monitor_record", props, &events, &r);
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_S16_LE;
    info.rate = rate;
    info.channels = channels;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    int status = 0;
    if (pw_stream_connect(r.stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                          PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_DONT_RECONNECT),
                          params, 1) < 0) {
        std::fprintf(stderr, "monitor_record: no stream to %s\n", sink.c_str());
        status = 1;
    } else {
        pw_main_loop_run(r.loop);
        if (r.failed) status = 1;
    }
    pw_stream_destroy(r.stream);
    ::close(r.pipe[1]);
    writer.join();
    ::close(r.pipe[0]);
    pw_main_loop_destroy(r.loop);
    pw_deinit();
    return status;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--at") == 0) {
        const long long at = bench::recordingPosition(argv[2], bench::monotonicNs());
        if (at < 0) return 1;
        std::printf("%lld\n", at);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SINK FILE [PIECE_MS] | --at FILE\n", argv[0]);
        return 2;
    }
    Output out;
    if (!out.open(argv[2])) {
        std::perror(argv[2]);
        return 1;
    }
    const int status = recordPipeWire(argv[1], out, argc > 3 ? unsigned(std::atoi(argv[3])) : 250);
    out.close();
    return status;
}
