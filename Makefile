# Tavolin: the two set-up commands are `make run` and `make test`.
BUILD := build
JOBS  := 2
NODE_TEST := node --test --test-concurrency=1

.PHONY: run test test-rapide build installer installer-tests installer-lint installer-ecran bench windows film captures clean tests-cpp tests-page lint
.PHONY: paquets

installer:
	@bash scripts/installer.sh run

installer-tests:
	@bash scripts/installer.sh test

installer-lint:
	@bash scripts/installer.sh lint

installer-ecran:
	@bash scripts/installer.sh ecran

build: installer
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/elvarin-tavolin

# The Windows executable, cross-built with mingw-w64: $(BUILD)/windows/elvarin-tavolin.exe.
windows: installer-tests
	@cmake -S . -B $(BUILD)/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD)/windows -j$(JOBS)

# What a user installs, into $(BUILD)/paquets: the Debian package and the Windows
# setup program.
paquets: build windows
	@cmake --build $(BUILD) --target paquet-deb
	@cmake -S . -B $(BUILD)/windows -DPAQUETS=$(abspath $(BUILD))/paquets >/dev/null
	@cmake --build $(BUILD)/windows --target paquet-windows

test: installer-tests lint build windows paquets
	@$(MAKE) --no-print-directory tests-cpp tests-page

# Static checks, a few seconds each: ESLint on every script; clang-format and the
# compiler's warnings on the C and C++ sources; shellcheck on the shell scripts.
SOURCES_C := $(shell find host bench tests -name '*.c' -o -name '*.cpp' -o -name '*.hpp' -o -name '*.h')
SCRIPTS_SH := $(wildcard scripts/*.sh bench/*.sh) .ci/run
lint: installer-lint
	@echo "eslint"
	@npx --no-install eslint --max-warnings 0 --cache --cache-location node_modules/.cache/eslint/ .
	@echo "clang-format --dry-run --Werror ($(words $(SOURCES_C)) fichiers)"
	@clang-format --dry-run --Werror $(SOURCES_C)
	@for c in $(filter %.c,$(SOURCES_C)); do echo "cc -Wall -Wextra -Werror $$c"; \
	  cc -fsyntax-only -Wall -Wextra -Werror $$c $$(pkg-config --cflags webkit2gtk-4.1) || exit 1; done
	@echo "shellcheck $(SCRIPTS_SH)"
	@shellcheck $(SCRIPTS_SH)

tests-cpp:
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The edit-test loop: the pure Node tests only (tests/node), with no build and no display.
test-rapide:
	node --test tests/node/

# Tests compute "today" where the browser and the tool under test do, so that a
# run near midnight UTC never sees two days.
test-rapide tests-page: export TZ ?= Europe/Paris

# Page, end-to-end and Windows tests share one virtual display.
tests-page:
	xvfb-run -a -s "-screen 0 1920x1080x24" $(NODE_TEST) tests/

# Benchmarks print figures; they never fail on time.
bench: installer-ecran build
	@for b in bench/*.sh; do [ -f "$$b" ] && bash "$$b"; done; true
	@for b in bench/*.mjs; do [ -f "$$b" ] && xvfb-run -a -s "-screen 0 1920x1080x24" node "$$b"; done; true

# The demonstration as a video, $(BUILD)/film.mp4, with its chapters in film.vtt.
# Chromium runs headless; only the executable serving the page needs Xvfb.
film: installer-ecran build
	TAVOLIN_EXE=$(abspath $(BUILD))/elvarin-tavolin xvfb-run -a -s "-screen 0 1920x1080x24" \
	  node scripts/film/enregistrer.mjs $(BUILD)

# Screenshots of the screen at a desk and on a phone (tests/artefacts/); the wide
# one, docs/tavolin.png, shows the tool in the README.
captures: installer-ecran build
	TAVOLIN_EXE=$(abspath $(BUILD))/elvarin-tavolin xvfb-run -a -s "-screen 0 1920x1080x24" \
	  $(NODE_TEST) tests/ecran/mise-en-page.test.mjs
	mkdir -p docs && cp tests/artefacts/ecran-1280x860.png docs/tavolin.png

clean:
	rm -rf $(BUILD)
