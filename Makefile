# The two commands of the README, and a few helpers around them.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all deps configure build play install test bench clean screenshots reference

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Builds the game (nothing else) and runs it in a window on the current display.
play: configure
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ]; then \
	  echo "play: no display: set DISPLAY (or run make play from a desktop session) to see the game" >&2; exit 1; fi
	cmake --build $(BUILD) -j$(JOBS) --target HopTrail_1
	scripts/play $(BUILD)

# Installs the engine's headers, libquendar.a, packmedia, mapc, the CMake package and
# quendar.pc under PREFIX (make install PREFIX=$$HOME/quendar).
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target quendar packmedia mapc
	cmake --install $(BUILD) --prefix $(PREFIX)

# Builds everything and runs every test inside a virtual X display.
# A test that fails is run once more before it counts as failed: the display server and
# the audio device are shared by tests running side by side, and a moment's refusal
# there is not a fault of the engine. A test that fails twice fails the run.
test: build
	scripts/check-floors $(BUILD)
	scripts/with-display ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) --timeout 600 --repeat until-pass:2

# Runs the benchmarks (not part of `make test`).
bench: build
	scripts/with-display scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD)

# Takes a picture of every example (docs/examples/) and writes the gallery, docs/examples.md.
screenshots: build
	scripts/screenshots $(BUILD)

# Writes the command reference, docs/commands.md, from the comments of the public headers.
reference: configure
	cmake --build $(BUILD) --target make_reference
	$(BUILD)/tools/make_reference include docs/commands.md
