# The two ways in: `make run` builds and starts Pendrel, `make test` builds and runs
# every test. Both install what is missing first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

.PHONY: run test deps configure build

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
		echo "No display found: starting Pendrel on Qt's offscreen platform."; \
		QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/Pendrel; \
	else \
		$(BUILD_DIR)/bin/Pendrel; \
	fi

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
