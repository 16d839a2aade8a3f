# Tavolin: the two set-up commands are `make run` and `make test`.
BUILD := build
JOBS  := 2
NODE_TEST := node --test --test-concurrency=1

.PHONY: run test build installer installer-tests bench windows film captures clean tests-cpp tests-page
.PHONY: paquets

installer:
	@bash scripts/installer.sh run

installer-tests:
	@bash scripts/installer.sh test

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

test: installer-tests build windows paquets
	@$(MAKE) --no-print-directory tests-cpp tests-page

tests-cpp:
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Page, end-to-end and Windows tests share one virtual display.
tests-page:
	xvfb-run -a -s "-screen 0 1920x1080x24" $(NODE_TEST) tests/

# Benchmarks print figures; they never fail on time.
bench: installer-tests build
	@for b in bench/*.sh; do [ -f "$$b" ] && bash "$$b"; done; true
	@for b in bench/*.mjs; do [ -f "$$b" ] && xvfb-run -a -s "-screen 0 1920x1080x24" node "$$b"; done; true

# The demonstration as a video, $(BUILD)/film.mp4, with its chapters in film.vtt.
# Chromium runs headless; only the executable serving the page needs Xvfb.
film: installer-tests build
	TAVOLIN_EXE=$(abspath $(BUILD))/elvarin-tavolin xvfb-run -a -s "-screen 0 1920x1080x24" \
	  node scripts/film/enregistrer.mjs $(BUILD)

# Screenshots of the screen at a desk and on a phone (tests/artefacts/); the wide
# one, docs/tavolin.png, shows the tool in the README.
captures: installer-tests build
	TAVOLIN_EXE=$(abspath $(BUILD))/elvarin-tavolin xvfb-run -a -s "-screen 0 1920x1080x24" \
	  $(NODE_TEST) tests/ecran/mise-en-page.test.mjs
	mkdir -p docs && cp tests/artefacts/ecran-1280x860.png docs/tavolin.png

clean:
	rm -rf $(BUILD)
