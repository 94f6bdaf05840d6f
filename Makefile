# The two commands of the README, and a few helpers around them.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: all deps configure build play test bench clean screenshots reference

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# Builds and runs the game in a window on the current display.
play: build
	scripts/play $(BUILD)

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
