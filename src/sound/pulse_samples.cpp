#include "sound/pulse_samples.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "sound/library_loading.h"

namespace plindor {

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long after the server has gone a press looks for it again.
constexpr auto retryAfter = 2s;
// An effect counts as sounding for its own length and this much more if
// the server never says it has ended.
constexpr auto endNeverTold = 1s;

#define PLINDOR_PULSE_FUNCTIONS(X)          \
    X(pa_threaded_mainloop_new)             \
    X(pa_threaded_mainloop_free)            \
    X(pa_threaded_mainloop_start)           \
    X(pa_threaded_mainloop_stop)            \
    X(pa_threaded_mainloop_lock)            \
    X(pa_threaded_mainloop_unlock)          \
    X(pa_threaded_mainloop_get_api)         \
    X(pa_context_new)                       \
    X(pa_context_unref)                     \
    X(pa_context_connect)                   \
    X(pa_context_disconnect)                \
    X(pa_context_get_state)                 \
    X(pa_context_set_state_callback)        \
    X(pa_context_set_subscribe_callback)    \
    X(pa_context_subscribe)                 \
    X(pa_context_play_sample_with_proplist) \
    X(pa_context_kill_sink_input)           \
    X(pa_stream_new)                        \
    X(pa_stream_unref)                      \
    X(pa_stream_set_state_callback)         \
    X(pa_stream_connect_upload)             \
    X(pa_stream_write)                      \
    X(pa_stream_finish_upload)              \
    X(pa_stream_get_state)                  \
    X(pa_context_get_server_info)           \
    X(pa_context_rttime_new)                \
    X(pa_context_rttime_restart)            \
    X(pa_rtclock_now)                       \
    X(pa_stream_connect_playback)           \
    X(pa_stream_disconnect)                 \
    X(pa_stream_cork)                       \
    X(pa_stream_flush)                      \
    X(pa_stream_drain)                      \
    X(pa_operation_cancel)                  \
    X(pa_operation_unref)

struct PulseLibrary {
#define PLINDOR_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    PLINDOR_PULSE_FUNCTIONS(PLINDOR_PULSE_MEMBER)
#undef PLINDOR_PULSE_MEMBER

    bool load() {
        void* lib = openLibrary("libpulse.so.0");
        if (!lib) return false;
        bool all = true;
#define PLINDOR_PULSE_FIND(name) all = findFunction(lib, name, #name) && all;
        PLINDOR_PULSE_FUNCTIONS(PLINDOR_PULSE_FIND)
#undef PLINDOR_PULSE_FIND
        return all;
    }
};

std::uint32_t le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// One wave as the server is to hold it: its format and its samples.
struct Sample {
    std::vector<std::uint8_t> image;  // the whole RIFF image, to know it again
    pa_sample_spec pcm{};  // how its samples are laid out
    // The same as 16-bit samples, for a stream of the game's own:
    // pipewire-pulse 0.3.65 plays zeros in the stream's format where a
    // stream has nothing, and a zero 8-bit sample is the lowest level, not
    // the middle. `player` is the stream for its format.
    pa_sample_spec pcm16{};
    std::vector<std::int16_t> data16;
    std::size_t player = 0;
    std::span<const std::uint8_t> data;  // inside image
    std::string name;
    Clock::duration length{};
};

// The RIFF image at the start of `wave` (bytes after it, by its own header,
// are not part of it), parsed; false when it is no PCM wave of 8 or 16 bits.
bool parse(std::span<const std::uint8_t> wave, Sample& out) {
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return false;
    const std::size_t total = std::size_t(le(wave.data() + 4, 4)) + 8;
    if (total > wave.size()) return false;
    out.image.assign(wave.begin(), wave.begin() + std::ptrdiff_t(total));
    const std::uint8_t* p = out.image.data();
    bool haveFormat = false, haveData = false;
    std::size_t dataAt = 0, dataSize = 0;
    for (std::size_t at = 12; at + 8 <= total;) {
        const std::size_t size = le(p + at + 4, 4);
        if (size > total - at - 8) break;
        if (std::memcmp(p + at, "fmt ", 4) == 0 && size >= 16) {
            const unsigned tag = le(p + at + 8, 2), channels = le(p + at + 10, 2), bits = le(p + at + 22, 2);
            out.pcm.rate = le(p + at + 12, 4);
            out.pcm.channels = std::uint8_t(channels);
            out.pcm.format = bits == 8 ? PA_SAMPLE_U8 : bits == 16 ? PA_SAMPLE_S16LE : PA_SAMPLE_INVALID;
            haveFormat = tag == 1 && channels >= 1 && channels <= 2 && out.pcm.rate > 0 &&
                         out.pcm.format != PA_SAMPLE_INVALID;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            dataAt = at + 8;
            dataSize = size;
            haveData = true;
        }
        at += 8 + size + (size & 1);
    }
    const std::size_t frame = haveFormat ? std::size_t(out.pcm.channels) * (out.pcm.format == PA_SAMPLE_U8 ? 1 : 2) : 1;
    dataSize -= dataSize % frame;
    if (!haveFormat || !haveData || dataSize == 0) return false;
    out.data = std::span<const std::uint8_t>(p + dataAt, dataSize);
    out.pcm16 = out.pcm;
    if (out.pcm.format == PA_SAMPLE_U8)
        for (std::uint8_t v : out.data) out.data16.push_back(std::int16_t((int(v) - 128) * 256));
    else
        for (std::size_t i = 0; i + 1 < out.data.size(); i += 2)
            out.data16.push_back(std::int16_t(out.data[i] | out.data[i + 1] << 8));
    out.pcm16.format = PA_SAMPLE_S16NE;  // data16 is in the machine's own byte order
    out.length = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(dataSize / frame) / out.pcm.rate));
    // Named by what it holds: copies of the game share their samples, and
    // other sounds of the same name are not overwritten with another's.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : out.image) hash = (hash ^ b) * 1099511628211ull;
    char name[40];
    std::snprintf(name, sizeof name, "plindor-%016llx", static_cast<unsigned long long>(hash));
    out.name = name;
    return true;
}
}  // namespace

// All but the settle members are touched only with libpulse's lock held: by
// libpulse's thread in its callbacks, by the caller's thread in between.
struct PulseSamples::Impl {
    PulseLibrary pa;
    pa_threaded_mainloop* loop = nullptr;
    std::vector<Sample> samples;

    pa_context* context = nullptr;
    std::vector<pa_stream*> uploads;  // under way
    std::size_t uploaded = 0;
    bool isReady = false;        // every wave can be played: in the cache, or its stream ready
    bool gone = false;           // the connection failed or ended
    Clock::time_point retryAt{};
    // The effect that plays: the request's number, the server's index for
    // it once told, and until when it counts as sounding at most.
    std::uint64_t requests = 0, playing = 0, stoppedUpTo = 0;
    std::uint32_t playingIndex = PA_INVALID_INDEX;
    std::deque<std::uint64_t> waiting;  // requests not yet answered
    bool isSounding = false;
    Clock::time_point soundingUntil{};

    // Where the server is PipeWire's: a stream for each format of wave (the
    // waves' formats in `playerFormats`), at rest but while an effect plays,
    // in place of the cache; the one playing, the server's drain of it, and
    // the timer that puts it to rest should the drain never end.
    bool ownStreams = false;
    pa_usec_t musicPeriod = 0;
    std::vector<pa_sample_spec> playerFormats;
    std::vector<pa_stream*> players;
    std::size_t playersReady = 0;
    int playingStream = -1;
    pa_operation* draining = nullptr;
    pa_time_event* rest = nullptr;

    // Whether the first connection has come to an end, either way.
    std::mutex settleMutex;
    std::condition_variable settledChanged;
    bool settled = false;

    void settle() {
        std::lock_guard lock(settleMutex);
        settled = true;
        settledChanged.notify_all();
    }
    void connect();
    void dropUploads();
    void lost();
    static void contextChanged(pa_context* c, void* self);
    static void uploadChanged(pa_stream* s, void* self);
    static void event(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* self);
    static void started(pa_context* c, std::uint32_t index, void* self);
    static void serverTold(pa_context* c, const pa_server_info* info, void* self);
    static void playerChanged(pa_stream* s, void* self);
    static void drained(pa_stream* s, int success, void* self);
    static void restNow(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    void upload();
    void openPlayers();
    void dropPlayers();
    void forgetDrain();  // a drain under way cancelled: its end is never told
    void toRest();
};

void PulseSamples::Impl::forgetDrain() {
    if (!draining) return;
    pa.pa_operation_cancel(draining);
    pa.pa_operation_unref(draining);
    draining = nullptr;
}

void PulseSamples::Impl::dropPlayers() {
    forgetDrain();
    if (rest) {
        pa.pa_threaded_mainloop_get_api(loop)->time_free(rest);
        rest = nullptr;
    }
    for (pa_stream* s : players) {
        pa.pa_stream_set_state_callback(s, nullptr, nullptr);
        pa.pa_stream_disconnect(s);
        pa.pa_stream_unref(s);
    }
    players.clear();
    playersReady = 0;
    playingStream = -1;
}

// Which server it is decides how the effects are played.
void PulseSamples::Impl::serverTold(pa_context*, const pa_server_info* info, void* self) {
    auto* d = static_cast<Impl*>(self);
    if (!info) return d->lost();
    d->ownStreams = info->server_name && std::strstr(info->server_name, "PipeWire");
    if (d->ownStreams) d->openPlayers();
    else d->upload();
}

// Each stream starts at rest. Its minimum request is the music's period
// (PipeWire's pulseaudio service asks the graph for the minimum request as
// the stream's period, older ones for twice that), and nothing is held
// back before it plays: an effect sounds from the server's next period on.
// One stream serves every wave of its format (one effect plays at a time):
// the server keeps a 4 MiB buffer for each stream, whatever it is told.
void PulseSamples::Impl::openPlayers() {
    for (const pa_sample_spec& format : playerFormats) {
        pa_stream* s = pa.pa_stream_new(context, "Plindor effects", &format, nullptr);
        if (!s) return lost();
        players.push_back(s);
        pa.pa_stream_set_state_callback(s, &playerChanged, this);
        pa_buffer_attr attr;
        const std::uint64_t frames = (std::uint64_t(musicPeriod) * format.rate + 999999) / 1000000;
        attr.minreq = std::uint32_t(frames * format.channels * 2);
        attr.tlength = 2 * attr.minreq;
        attr.maxlength = std::uint32_t(-1);
        attr.prebuf = 0;
        attr.fragsize = std::uint32_t(-1);
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED);
        if (pa.pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr) < 0) return lost();
    }
}

void PulseSamples::Impl::playerChanged(pa_stream* s, void* self) {
    auto* d = static_cast<Impl*>(self);
    switch (d->pa.pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        if (++d->playersReady == d->players.size()) {
            d->isReady = true;
            d->settle();
        }
        return;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        return d->lost();
    default:
        return;
    }
}

// The server has played the effect out. (A drain ends however short the
// wave; the server tells a stream that runs dry only when it had once had
// enough for a whole period.)
void PulseSamples::Impl::drained(pa_stream*, int, void* self) {
    auto* d = static_cast<Impl*>(self);
    if (d->draining) d->pa.pa_operation_unref(d->draining);
    d->draining = nullptr;
    d->toRest();
}

// The playing stream back to rest, what is left in it dropped; a drain
// still under way is forgotten, so that it never ends a later effect.
void PulseSamples::Impl::toRest() {
    forgetDrain();
    if (playingStream < 0) return;
    pa_stream* s = players[std::size_t(playingStream)];
    if (pa_operation* o = pa.pa_stream_cork(s, 1, nullptr, nullptr)) pa.pa_operation_unref(o);
    if (pa_operation* o = pa.pa_stream_flush(s, nullptr, nullptr)) pa.pa_operation_unref(o);
    playingStream = -1;
    isSounding = false;
}

void PulseSamples::Impl::restNow(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    static_cast<Impl*>(self)->toRest();
}

void PulseSamples::Impl::connect() {
    if (context) {
        pa.pa_context_set_state_callback(context, nullptr, nullptr);
        pa.pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa.pa_context_disconnect(context);
        pa.pa_context_unref(context);
    }
    gone = false;
    context = pa.pa_context_new(pa.pa_threaded_mainloop_get_api(loop), "Plindor");
    if (!context) return lost();
    pa.pa_context_set_state_callback(context, &contextChanged, this);
    // A server that is not there is not started for the game.
    if (pa.pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lost();
}

void PulseSamples::Impl::dropUploads() {
    for (pa_stream* s : uploads) {
        pa.pa_stream_set_state_callback(s, nullptr, nullptr);
        pa.pa_stream_unref(s);
    }
    uploads.clear();
}

void PulseSamples::Impl::lost() {
    dropUploads();
    dropPlayers();
    if (context) pa.pa_context_set_state_callback(context, nullptr, nullptr);
    isReady = false;
    gone = true;
    isSounding = false;
    waiting.clear();
    retryAt = Clock::now() + retryAfter;
    settle();
}

void PulseSamples::Impl::contextChanged(pa_context* c, void* self) {
    auto* d = static_cast<Impl*>(self);
    const pa_context_state_t state = d->pa.pa_context_get_state(c);
    if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) return d->lost();
    if (state != PA_CONTEXT_READY) return;
    d->pa.pa_context_set_subscribe_callback(c, &event, d);
    if (pa_operation* o = d->pa.pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr))
        d->pa.pa_operation_unref(o);
    pa_operation* o = d->pa.pa_context_get_server_info(c, &serverTold, d);
    if (!o) return d->lost();
    d->pa.pa_operation_unref(o);
}

void PulseSamples::Impl::upload() {
    // Each wave goes up on a stream of its own, named as the sample is to be.
    uploaded = 0;
    for (const Sample& sample : samples) {
        pa_stream* s = pa.pa_stream_new(context, sample.name.c_str(), &sample.pcm, nullptr);
        if (!s) return lost();
        uploads.push_back(s);
        pa.pa_stream_set_state_callback(s, &uploadChanged, this);
        if (pa.pa_stream_connect_upload(s, sample.data.size()) < 0) return lost();
    }
}

void PulseSamples::Impl::uploadChanged(pa_stream* s, void* self) {
    auto* d = static_cast<Impl*>(self);
    switch (d->pa.pa_stream_get_state(s)) {
    case PA_STREAM_READY: {
        std::size_t i = 0;
        while (i < d->uploads.size() && d->uploads[i] != s) ++i;
        if (i == d->uploads.size()) return;
        const Sample& sample = d->samples[i];
        if (d->pa.pa_stream_write(s, sample.data.data(), sample.data.size(), nullptr, 0, PA_SEEK_RELATIVE) < 0 ||
            d->pa.pa_stream_finish_upload(s) < 0)
            d->lost();
        return;
    }
    case PA_STREAM_TERMINATED:  // the sample is in the cache
        if (++d->uploaded == d->samples.size()) {
            d->dropUploads();
            d->isReady = true;
            d->settle();
        }
        return;
    case PA_STREAM_FAILED:
        return d->lost();
    default:
        return;
    }
}

void PulseSamples::Impl::event(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
    auto* d = static_cast<Impl*>(self);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT &&
        (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE && index == d->playingIndex &&
        index != PA_INVALID_INDEX)
        d->isSounding = false;
}

// The server's answer to a play request: the index of the sound it plays,
// or PA_INVALID_INDEX when it plays none. Answers come in the order of the
// requests.
void PulseSamples::Impl::started(pa_context* c, std::uint32_t index, void* self) {
    auto* d = static_cast<Impl*>(self);
    if (d->waiting.empty()) return;
    const std::uint64_t request = d->waiting.front();
    d->waiting.pop_front();
    if (request <= d->stoppedUpTo) {
        // Stopped before the server said which sound it was.
        if (index != PA_INVALID_INDEX)
            if (pa_operation* o = d->pa.pa_context_kill_sink_input(c, index, nullptr, nullptr))
                d->pa.pa_operation_unref(o);
        return;
    }
    if (request != d->playing) return;
    d->playingIndex = index;
    if (index == PA_INVALID_INDEX) d->isSounding = false;
}

PulseSamples::PulseSamples() : impl_(std::make_unique<Impl>()) {}

PulseSamples::~PulseSamples() {
    Impl& d = *impl_;
    if (!d.loop) return;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    d.dropUploads();
    d.dropPlayers();
    if (d.context) {
        d.pa.pa_context_set_state_callback(d.context, nullptr, nullptr);
        d.pa.pa_context_set_subscribe_callback(d.context, nullptr, nullptr);
        d.pa.pa_context_disconnect(d.context);
        d.pa.pa_context_unref(d.context);
        d.context = nullptr;
    }
    d.pa.pa_threaded_mainloop_unlock(d.loop);
    d.pa.pa_threaded_mainloop_stop(d.loop);
    d.pa.pa_threaded_mainloop_free(d.loop);
}

bool PulseSamples::start(std::vector<std::vector<std::uint8_t>> waves, std::chrono::microseconds musicPeriod) {
    Impl& d = *impl_;
    if (d.loop) return true;
    d.musicPeriod = pa_usec_t(musicPeriod.count());
    for (const auto& wave : waves) {
        Sample sample;
        if (!parse(wave, sample)) continue;
        const auto same = [&](const pa_sample_spec& f) {
            return f.rate == sample.pcm16.rate && f.channels == sample.pcm16.channels;
        };
        sample.player = std::size_t(std::find_if(d.playerFormats.begin(), d.playerFormats.end(), same) -
                                    d.playerFormats.begin());
        if (sample.player == d.playerFormats.size()) d.playerFormats.push_back(sample.pcm16);
        d.samples.push_back(std::move(sample));
    }
    if (d.samples.empty() || !d.pa.load()) return false;
    d.loop = d.pa.pa_threaded_mainloop_new();
    if (!d.loop) return false;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    d.connect();
    d.pa.pa_threaded_mainloop_unlock(d.loop);
    if (d.pa.pa_threaded_mainloop_start(d.loop) < 0) {
        d.pa.pa_threaded_mainloop_lock(d.loop);
        d.lost();
        d.pa.pa_threaded_mainloop_unlock(d.loop);
    }
    return true;
}

bool PulseSamples::waitSettled(std::chrono::milliseconds limit) {
    Impl& d = *impl_;
    if (!d.loop) return false;
    {
        std::unique_lock lock(d.settleMutex);
        d.settledChanged.wait_for(lock, limit, [&] { return d.settled; });
    }
    return ready();
}

bool PulseSamples::ready() const {
    Impl& d = *impl_;
    if (!d.loop) return false;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    const bool r = d.isReady;
    d.pa.pa_threaded_mainloop_unlock(d.loop);
    return r;
}

void PulseSamples::retry() {
    Impl& d = *impl_;
    if (!d.loop) return;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    if (d.gone && Clock::now() >= d.retryAt) d.connect();
    d.pa.pa_threaded_mainloop_unlock(d.loop);
}

bool PulseSamples::sounding() const {
    Impl& d = *impl_;
    if (!d.loop) return false;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    const bool s = d.isSounding && Clock::now() < d.soundingUntil;
    d.pa.pa_threaded_mainloop_unlock(d.loop);
    return s;
}

bool PulseSamples::play(std::span<const std::uint8_t> wave, bool& handled) {
    handled = false;
    Impl& d = *impl_;
    if (!d.loop) return false;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    struct Unlock {
        Impl& d;
        ~Unlock() { d.pa.pa_threaded_mainloop_unlock(d.loop); }
    } unlock{d};
    if (!d.isReady) {
        // Gone: a press looks for the server again, now and then; this one
        // is played some other way.
        if (d.gone && Clock::now() >= d.retryAt) d.connect();
        return false;
    }
    // Known by its bytes: the RIFF image, without what follows it.
    const Sample* sample = nullptr;
    const std::size_t total = wave.size() >= 8 ? std::size_t(le(wave.data() + 4, 4)) + 8 : 0;
    for (const Sample& s : d.samples)
        if (total == s.image.size() && total <= wave.size() && std::memcmp(wave.data(), s.image.data(), total) == 0)
            sample = &s;
    if (!sample) return false;
    handled = true;
    const auto now = Clock::now();
    if (d.isSounding && now < d.soundingUntil) return false;  // the earlier effect plays on
    if (d.ownStreams) {
        // The wave into its stream, the stream woken, and drained: it goes
        // back to rest once the server has played the wave out.
        d.toRest();
        pa_stream* s = d.players[sample->player];
        if (d.pa.pa_stream_write(s, sample->data16.data(), sample->data16.size() * 2, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        if (pa_operation* o = d.pa.pa_stream_cork(s, 0, nullptr, nullptr)) d.pa.pa_operation_unref(o);
        d.draining = d.pa.pa_stream_drain(s, &Impl::drained, &d);
        d.playingStream = int(sample->player);
        // It sounds for its length from the server's next period on, which
        // comes within the music's period at the latest (no stream of ours
        // asks for a longer one). The drain's end may come a couple of
        // periods after that, too late for a quick player's next click.
        d.isSounding = true;
        d.soundingUntil = now + sample->length + std::chrono::microseconds(d.musicPeriod);
        const pa_usec_t at =
            d.pa.pa_rtclock_now() +
            pa_usec_t(std::chrono::duration_cast<std::chrono::microseconds>(sample->length + endNeverTold).count());
        if (d.rest) d.pa.pa_context_rttime_restart(d.context, d.rest, at);
        else d.rest = d.pa.pa_context_rttime_new(d.context, at, &Impl::restNow, &d);
        return true;
    }
    const std::uint64_t request = ++d.requests;
    pa_operation* o = d.pa.pa_context_play_sample_with_proplist(
        d.context, sample->name.c_str(), nullptr, PA_VOLUME_NORM, nullptr, &Impl::started, &d);
    if (!o) return false;
    d.waiting.push_back(request);
    d.pa.pa_operation_unref(o);
    d.playing = request;
    d.playingIndex = PA_INVALID_INDEX;
    d.isSounding = true;
    d.soundingUntil = now + sample->length + endNeverTold;
    return true;
}

void PulseSamples::stop() {
    Impl& d = *impl_;
    if (!d.loop) return;
    d.pa.pa_threaded_mainloop_lock(d.loop);
    if (d.ownStreams) d.toRest();
    if (d.isSounding) {
        if (d.playingIndex != PA_INVALID_INDEX && d.context) {
            if (pa_operation* o = d.pa.pa_context_kill_sink_input(d.context, d.playingIndex, nullptr, nullptr))
                d.pa.pa_operation_unref(o);
        }
        // One not yet told of is cut as soon as the server says which it is.
        d.stoppedUpTo = d.playing;
        d.isSounding = false;
    }
    d.pa.pa_threaded_mainloop_unlock(d.loop);
}

}  // namespace plindor
