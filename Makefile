# The two ways in: `make run` builds and starts Pendrel, `make test` builds and runs
# every test. Both install what is missing first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60

.PHONY: run test deps configure build fuzz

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

# Every fuzz target (tests/fuzz/<name>/) runs FUZZ_SECONDS seconds, starting from its seed
# corpus tests/fuzz/corpus/<name>/; what it finds goes to $(FUZZ_DIR)/corpus/<name>/ and
# crashing inputs to $(FUZZ_DIR)/crashes/<name>/.
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DPENDREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	@set -e; for target in $(FUZZ_DIR)/bin/fuzz/fuzz_*; do \
		name=$${target##*/fuzz_}; \
		mkdir -p $(FUZZ_DIR)/corpus/$$name $(FUZZ_DIR)/crashes/$$name; \
		echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
		$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/crashes/$$name/ \
			$(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name; \
	done
