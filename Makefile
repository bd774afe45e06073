# Plindor: `make run` plays the game, `make test` builds and runs every test.
# Both first install whatever Debian packages are missing.

BUILD ?= build
# What playing needs: the compiler, CMake, Qt with its Wayland platform,
# SDL2_mixer, FluidSynth and a soundfont.
RUN_PACKAGES = cmake ninja-build g++ pkg-config \
               qt6-base-dev qt6-wayland libxcb1-dev libjpeg62-turbo-dev libsdl2-mixer-dev libpulse-dev libfluidsynth-dev timgm6mb-soundfont
# What the tests add: GoogleTest, clang for fuzzing, X and Wayland servers
# with a window manager, input and screenshot tools, packaging checks, the
# two sound servers desktops run (PulseAudio, and PipeWire with its session
# manager and pulseaudio service, in a D-Bus session of their own).
TEST_PACKAGES = $(RUN_PACKAGES) clang libclang-rt-14-dev libgtest-dev \
                xvfb xauth x11-utils xdotool imagemagick procps openbox weston \
                dpkg-dev desktop-file-utils appstream lintian pulseaudio pulseaudio-utils \
                pipewire pipewire-pulse wireplumber dbus-daemon

.PHONY: run test build sanitized fuzz deps configure resources clean

PACKAGES = $(TEST_PACKAGES)
run: PACKAGES = $(RUN_PACKAGES)
run: build
	./$(BUILD)/plindor

# Every test twice, in the game's own build and built with AddressSanitizer
# and UndefinedBehaviorSanitizer, beside a minute of fuzzing for each fuzz
# target. The two fuzzers together take longer than both test passes one
# after the other, which is the gentler load on tests that time a response.
# Each test that starts the game gives it a session of its own (X server,
# runtime folder), so tests run in parallel and a copy of the game being
# played meanwhile disturbs none of them. Each part's output is printed
# whole when it ends.
CTEST_JOBS ?= 8
test: build sanitized fuzz-build
	@$(MAKE) --no-print-directory --output-sync=target -j3 check fuzz-picture fuzz-tune

.PHONY: check fuzz-build fuzz-picture fuzz-tune
check:
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j$(CTEST_JOBS)
	ctest --test-dir $(BUILD)-sanitized --output-on-failure --no-tests=error -j$(CTEST_JOBS)

FUZZ_SECONDS ?= 60
# The two fuzz targets run side by side, each on its own corpus.
fuzz: fuzz-build
	@$(MAKE) --no-print-directory --output-sync=target -j2 fuzz-picture fuzz-tune

fuzz-build: deps
	@[ -f $(BUILD)-fuzz/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DPLINDOR_FUZZ=ON
	cmake --build $(BUILD)-fuzz --target fuzz_picture fuzz_tune
	@mkdir -p $(BUILD)-fuzz/found-picture $(BUILD)-fuzz/found-tune

# First the inputs that once crashed, then new ones.
fuzz-picture:
	for f in tests/fuzz/crashes/picture-*; do [ ! -e "$$f" ] || $(BUILD)-fuzz/tests/fuzz_picture "$$f" || exit 1; done
	$(BUILD)-fuzz/tests/fuzz_picture -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 \
	    -artifact_prefix=$(BUILD)-fuzz/crash-picture- $(BUILD)-fuzz/found-picture tests/fuzz/corpus/picture

fuzz-tune:
	for f in tests/fuzz/crashes/tune-*; do [ ! -e "$$f" ] || $(BUILD)-fuzz/tests/fuzz_tune "$$f" || exit 1; done
	$(BUILD)-fuzz/tests/fuzz_tune -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(BUILD)-fuzz/crash-tune- $(BUILD)-fuzz/found-tune tests/fuzz/corpus/tune

sanitized: deps
	@[ -f $(BUILD)-sanitized/build.ninja ] || cmake -S . -B $(BUILD)-sanitized -G Ninja -DPLINDOR_SANITIZE=ON
	cmake --build $(BUILD)-sanitized

build: configure
	cmake --build $(BUILD)

# A build configured by `make run` has no tests: configure it again once
# GoogleTest is there.
configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja
	@[ "$(PACKAGES)" = "$(RUN_PACKAGES)" ] || [ -f $(BUILD)/tests/CTestTestfile.cmake ] || cmake $(BUILD)

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    sudo=$$( [ "$$(id -u)" = 0 ] || echo sudo ); \
	    echo "Installing:" $$missing; \
	    $$sudo apt-get update && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y $$missing; \
	fi

# Redraws the built-in pictures and resynthesises the sounds (needs the
# DejaVu fonts); the results are committed.
resources: configure
	cmake --build $(BUILD) --target resources

clean:
	rm -rf $(BUILD) $(BUILD)-sanitized $(BUILD)-fuzz
