# User-facing targets. See README.md.
#   make run [DIR=folder] [DB=file.pvi]   install, build, scan a folder into a
#                           picture database and open it in the Paravis window (without
#                           a display: search it on the command line)
#   make test               install, build, run every test (plus a sanitizer build)
#   make bench              benchmarks
#   make fuzz [FUZZ_SECONDS=600]   libFuzzer runs (clang)
#   make deb                the Debian package $(BUILD)/paravis_<version>_<arch>.deb, checked by lintian
#   make shots [SHOTS_PLATFORM=xcb]   PNGs of every window in named states in
#                           $(BUILD)/shots/ (and at scale 2 in $(BUILD)/shots/scale2/);
#                           offscreen unless another Qt platform is asked for
#   make format             reformat the sources; make format-check: fail on a difference

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DIR        ?= $(CURDIR)/testdata/formats
DB         ?= $(CURDIR)/$(BUILD)/run/pictures.pvi
PRESET     ?= small
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 600
SHOTS_PLATFORM ?= offscreen

CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPARAVIS_WERROR=ON
# A compiler cache, where the machine has one, makes rebuilds quick.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
CMAKE_COMMON += -DCMAKE_C_COMPILER_LAUNCHER=$(CCACHE) -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)
endif

.PHONY: deps build run test test-release test-asan bench fuzz deb shots translations format format-check clean

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# With a display: the sample pictures are scanned into the database, then the
# Paravis window opens on it. Without one: the same job on the command line
# (scan, then search), since the window needs a display.
run: build
	@mkdir -p "$(dir $(DB))"
	ZOOMWELL_EXE="$(CURDIR)/$(BUILD)/src/scaler/zoomwell" \
	  $(BUILD)/src/cli/paravis-cli scan "$(DB)" "$(DIR)" --recursive
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ZOOMWELL_EXE="$(CURDIR)/$(BUILD)/src/scaler/zoomwell" $(BUILD)/src/shell/paravis "$(DB)"; \
	else \
	  echo "paravis: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): searching on the command line instead"; \
	  $(BUILD)/src/cli/paravis-cli search "$(DB)" --preset $(PRESET) --grouped; \
	fi

test: deps
	$(MAKE) test-release
	$(MAKE) test-asan

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DPARAVIS_SANITIZE=ON -DPARAVIS_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)
	bash scripts/run-bench.sh $(BUILD)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARAVIS_FUZZ=ON -DPARAVIS_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Installs with `apt install ./$(BUILD)/paravis_*.deb`. lintian checks the
# package: an error or a warning fails (the accepted ones are overridden in
# desktop/lintian-overrides, with their reasons in docs/desktop.md).
deb: build
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error,warning $(BUILD)/paravis_*.deb

SHOTS_PROGRAM = $(BUILD)/src/shots/paravis-ui-shots

shots: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target paravis-ui-shots
	QT_QPA_PLATFORM=$(SHOTS_PLATFORM) $(SHOTS_PROGRAM) $(BUILD)/shots
	QT_QPA_PLATFORM=$(SHOTS_PLATFORM) QT_SCALE_FACTOR=2 $(SHOTS_PROGRAM) $(BUILD)/shots/scale2
	QT_QPA_PLATFORM=$(SHOTS_PLATFORM) $(SHOTS_PROGRAM) --language de $(BUILD)/shots/de
	QT_QPA_PLATFORM=$(SHOTS_PLATFORM) $(SHOTS_PROGRAM) --language fr $(BUILD)/shots/fr

# Brings the catalogues up to date with the texts of the sources (new texts
# come in unfinished; translate them before a release).
translations:
	for lang in de fr; do bash scripts/update-catalogue.sh /usr/lib/qt6/bin/lupdate src $$lang translations/kelm_$$lang.ts; done

FORMAT_SOURCES = $(shell find src bench fuzz desktop -name '*.cc' -o -name '*.h')

format: deps
	clang-format -i --style=file $(FORMAT_SOURCES)

format-check: deps
	@clang-format --dry-run --Werror --style=file $(FORMAT_SOURCES) && echo "format-check: every source is formatted"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
