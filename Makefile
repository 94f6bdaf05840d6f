# The two commands of the README, and a few helpers around them.
BUILD ?= build
JOBS ?= 2
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_RUNS ?=
FUZZ_TARGETS ?=

.PHONY: all deps configure build play install test bench soak fuzz clean screenshots reference grammar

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

# Installs the engine's headers, libquendar.a, packmedia, mapc, qndc, the CMake package and
# quendar.pc under PREFIX (make install PREFIX=$$HOME/quendar).
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target quendar packmedia mapc qndc
	cmake --install $(BUILD) --prefix $(PREFIX)

# Builds everything and runs every test inside a virtual X display, each once: a test
# that fails fails the run.
test: build
	scripts/check-floors $(BUILD)
	scripts/with-display ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) --timeout 600

# Runs the benchmarks (not part of `make test`).
bench: build
	scripts/with-display scripts/run-benchmarks $(BUILD)

# The soak (not part of `make test`): the game under random held keys, then a multiplayer
# host with guests coming and going, SOAK_SECONDS each (default 600), in a virtual display.
SOAK_SECONDS ?= 600
soak: configure
	cmake --build $(BUILD) -j$(JOBS) --target HopTrail_1 soak_net
	scripts/with-display bench/soak.sh $(BUILD) $(SOAK_SECONDS)

# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in their own build folder and runs each for FUZZ_SECONDS from a seed corpus made from
# the test fixtures (FUZZ_TARGETS="png jpeg" runs only those; FUZZ_RUNS=N also stops each
# after N executions).
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DQUENDAR_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	FUZZ_RUNS=$(FUZZ_RUNS) scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)

# Takes a picture of every example (docs/examples/) and writes the gallery, docs/examples.md.
screenshots: build
	scripts/screenshots $(BUILD)

# Writes the command reference, docs/commands.md, from the comments of the public headers.
reference: configure
	cmake --build $(BUILD) --target make_reference
	$(BUILD)/tools/make_reference include docs/commands.md

# Writes the editors' grammar of the language (editors/qnd.tmLanguage.json and
# editors/qnd.tmLanguage) from qndc's word lists and the engine's commands.
grammar: configure
	cmake --build $(BUILD) --target make_grammar
	$(BUILD)/compiler/make_grammar editors
