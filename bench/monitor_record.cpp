// Records what a sound server's sink plays (its monitor) as 16-bit stereo at
// 48 kHz to FILE, and beside it FILE.times: for each piece read, a byte of
// the recording and the moment (CLOCK_MONOTONIC) the sink played it, from
// the server's own clock (see recording_clock.h).
//   monitor_record pulse SOURCE FILE [PIECE_MS]     (PulseAudio: bench.monitor)
//   monitor_record pipewire SINK FILE [PIECE_MS]    (PipeWire's own API: bench)
//   monitor_record --at FILE        prints the byte of FILE playing now
//   monitor_record --when FILE BYTE prints when that byte played (ns, as --now)
//   monitor_record --now            prints the time now (CLOCK_MONOTONIC, ns)
// PIECE_MS (default 250) is the size of piece asked for. Ask for more than
// any player's period: a recorder asking for less makes PipeWire run its
// whole graph at the shorter period, and the recording would then show the
// sound of a faster server than the player has. The moments kept make the
// place of a press exact however large the pieces. On PipeWire each graph
// cycle's buffer comes with the cycle's own time; through pipewire-pulse the
// interpolated timing drifts by a period and more, so PipeWire is recorded
// through its own API. Ends at SIGTERM or SIGINT.
#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef WITH_PIPEWIRE
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#endif

#include "recording_clock.h"

namespace {

constexpr int rate = 48000, channels = 2, frameBytes = 4;

// Where the recording goes: the samples to FILE, and for each piece the
// byte it starts or ends at and when that byte played to FILE.times.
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
        } else {  // a hole: silence in its place keeps the times true
            if (zeros.size() < n) zeros.resize(n);
            std::fwrite(zeros.data(), 1, n, samples);
        }
        bytes += static_cast<long long>(n);
    }
    void mark(long long at, std::int64_t ns) {
        std::fprintf(times, "%lld %lld\n", at, static_cast<long long>(ns));
    }
    void flush() {
        std::fflush(samples);
        std::fflush(times);
    }
    void close() {
        if (samples) std::fclose(samples);
        if (times) std::fclose(times);
    }
};

// PulseAudio: its record stream's timing, interpolated between updates.
struct PulseRecorder {
    pa_mainloop_api* api = nullptr;
    pa_stream* stream = nullptr;
    Output* out = nullptr;
    std::string source;
    unsigned pieceMs = 250;
    int status = 0;

    void quit(int code) {
        status = code;
        api->quit(api, code);
    }
};

void onRead(pa_stream* s, std::size_t, void* self) {
    PulseRecorder& r = *static_cast<PulseRecorder*>(self);
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        std::size_t n = 0;
        if (pa_stream_peek(s, &data, &n) < 0) return r.quit(1);
        if (n == 0) break;
        r.out->write(data, n);
        pa_stream_drop(s);
    }
    // For a record stream the latency is how long ago the byte at the read
    // index, the next one to read, went through the source.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(s, &latency, &negative) == 0) {
        const std::int64_t usec = negative ? -std::int64_t(latency) : std::int64_t(latency);
        r.out->mark(r.out->bytes, bench::monotonicNs() - usec * 1000);
    }
    r.out->flush();
}

void onStream(pa_stream* s, void* self) {
    PulseRecorder& r = *static_cast<PulseRecorder*>(self);
    if (pa_stream_get_state(s) == PA_STREAM_FAILED) {
        std::fprintf(stderr, "monitor_record: %s\n", pa_strerror(pa_context_errno(pa_stream_get_context(s))));
        r.quit(1);
    }
}

void onContext(pa_context* c, void* self) {
    PulseRecorder& r = *static_cast<PulseRecorder*>(self);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, rate, channels};
        r.stream = pa_stream_new(c, "monitor_record", &spec, nullptr);
        pa_stream_set_state_callback(r.stream, onStream, &r);
        pa_stream_set_read_callback(r.stream, onRead, &r);
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.fragsize = std::uint32_t(pa_usec_to_bytes(pa_usec_t(r.pieceMs) * 1000, &spec));
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                             PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(r.stream, r.source.c_str(), &attr, flags) < 0) r.quit(1);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        std::fprintf(stderr, "monitor_record: %s\n", pa_strerror(pa_context_errno(c)));
        r.quit(1);
        break;
    default:
        break;
    }
}

void onSignal(pa_mainloop_api* api, pa_signal_event*, int, void*) { api->quit(api, 0); }

int recordPulse(const std::string& source, Output& out, unsigned pieceMs) {
    PulseRecorder r;
    r.source = source;
    r.out = &out;
    r.pieceMs = pieceMs;
    pa_mainloop* loop = pa_mainloop_new();
    r.api = pa_mainloop_get_api(loop);
    pa_signal_init(r.api);
    pa_signal_new(SIGTERM, onSignal, &r);
    pa_signal_new(SIGINT, onSignal, &r);
    pa_context* c = pa_context_new(r.api, "monitor_record");
    pa_context_set_state_callback(c, onContext, &r);
    if (pa_context_connect(c, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        std::fprintf(stderr, "monitor_record: %s\n", pa_strerror(pa_context_errno(c)));
        return 1;
    }
    int ret = 0;
    pa_mainloop_run(loop, &ret);
    if (r.stream) pa_stream_disconnect(r.stream);
    pa_context_disconnect(c);
    pa_context_unref(c);
    pa_signal_done();
    pa_mainloop_free(loop);
    return r.status;
}

#ifdef WITH_PIPEWIRE
// PipeWire: each graph cycle's buffer and the cycle's time. The recorder is
// passive, so that it never keeps the graph running by itself: where nothing
// plays, PipeWire stops the sink as it does for the player alone. The graph's
// thread only hands them over through a pipe, so that a slow disk never
// holds up a cycle (which would hold up the sink, and every stream on it);
// a thread of its own writes them out.
struct Piece {
    std::int64_t ns;  // when its first sample played
    std::uint32_t bytes;
};

struct PipeWireRecorder {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    int pipe[2] = {-1, -1};
};

void onProcess(void* self) {
    PipeWireRecorder& r = *static_cast<PipeWireRecorder*>(self);
    pw_buffer* b = pw_stream_dequeue_buffer(r.stream);
    if (!b) return;
    pw_time t{};
    pw_stream_get_time_n(r.stream, &t, sizeof t);
    spa_data& d = b->buffer->datas[0];
    const std::uint32_t offset = std::min(d.chunk->offset, d.maxsize);
    const std::uint32_t size = std::min(d.chunk->size, d.maxsize - offset);
    // The cycle's samples went through the sink `delay` before now.
    const std::int64_t delayNs = t.rate.denom ? t.delay * 1000000000 * t.rate.num / t.rate.denom : 0;
    const Piece piece{t.now - delayNs, size};
    if (d.data && size > 0 && ::write(r.pipe[1], &piece, sizeof piece) == ssize_t(sizeof piece))
        (void)!::write(r.pipe[1], static_cast<char*>(d.data) + offset, size);
    pw_stream_queue_buffer(r.stream, b);
}

void onState(void* self, pw_stream_state, pw_stream_state state, const char* error) {
    if (state == PW_STREAM_STATE_ERROR) {
        std::fprintf(stderr, "monitor_record: %s\n", error ? error : "stream error");
        pw_main_loop_quit(static_cast<PipeWireRecorder*>(self)->loop);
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
        std::int64_t expected = 0;  // when the next piece would start, were there no hole
        while (readAll(&piece, sizeof piece)) {
            data.resize(piece.bytes);
            if (!readAll(data.data(), data.size())) break;
            // The graph stood still (nothing but the recorder on the sink):
            // the sink played silence meanwhile, and so does the recording.
            const std::int64_t hole = expected ? (piece.ns - expected) * rate / 1000000000 : 0;
            if (hole > 0) out.write(nullptr, std::size_t(hole) * frameBytes);
            expected = piece.ns + std::int64_t(piece.bytes / frameBytes) * 1000000000 / rate;
            out.mark(out.bytes, piece.ns);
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
    }
    pw_stream_destroy(r.stream);
    ::close(r.pipe[1]);
    writer.join();
    ::close(r.pipe[0]);
    pw_main_loop_destroy(r.loop);
    pw_deinit();
    return status;
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "--at") == 0) {
        const long long at = bench::recordingPosition(argv[2], bench::monotonicNs());
        if (at < 0) return 1;
        std::printf("%lld\n", at);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--now") == 0) {
        std::printf("%lld\n", static_cast<long long>(bench::monotonicNs()));
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--when") == 0) {
        const std::int64_t ns = bench::recordingTime(argv[2], std::atoll(argv[3]));
        if (ns < 0) return 1;
        std::printf("%lld\n", static_cast<long long>(ns));
        return 0;
    }
    const std::string kind = argc > 1 ? argv[1] : "";
    if (argc < 4 || (kind != "pulse" && kind != "pipewire")) {
        std::fprintf(stderr, "usage: %s pulse SOURCE FILE [PIECE_MS] | pipewire SINK FILE [PIECE_MS] | --at FILE\n",
                     argv[0]);
        return 2;
    }
    const unsigned pieceMs = argc > 4 ? unsigned(std::atoi(argv[4])) : 250;
    Output out;
    if (!out.open(argv[3])) {
        std::perror(argv[3]);
        return 1;
    }
    int status = 1;
    if (kind == "pulse") {
        status = recordPulse(argv[2], out, pieceMs);
    } else {
#ifdef WITH_PIPEWIRE
        status = recordPipeWire(argv[2], out, pieceMs);
#else
        std::fprintf(stderr, "monitor_record: built without PipeWire\n");
#endif
    }
    out.close();
    return status;
}
