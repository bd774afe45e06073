# Plindor: `make run` plays the game, `make test` builds and runs every test.
# Both first install whatever Debian packages are missing.

BUILD ?= build
PACKAGES = cmake ninja-build g++ pkg-config \
           qt6-base-dev libxcb1-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont libgtest-dev \
           xvfb xauth x11-utils xdotool procps

.PHONY: run test build sanitized deps configure resources clean

run: build
	./$(BUILD)/plindor

# Every test twice: in the game's own build, then built with AddressSanitizer
# and UndefinedBehaviorSanitizer.
test: build sanitized
	ctest --test-dir $(BUILD) --output-on-failure -j2
	ctest --test-dir $(BUILD)-sanitized --output-on-failure -j2

sanitized: deps
	@[ -f $(BUILD)-sanitized/build.ninja ] || cmake -S . -B $(BUILD)-sanitized -G Ninja -DPLINDOR_SANITIZE=ON
	cmake --build $(BUILD)-sanitized

build: configure
	cmake --build $(BUILD)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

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
	rm -rf $(BUILD) $(BUILD)-sanitized
