# The two ways in: `make run` builds and starts Pendrel, `make test` builds and runs
# every test. Both install what is missing first.
BUILD_DIR := build
JOBS ?= $(shell nproc)

SANITIZE_DIR := build-sanitize
FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60
# OFF leaves debugging data out of every build folder (CI: quicker builds).
DEBUG_INFO ?= ON

# Any sanitizer report ends the test it happens in; leaks inside system libraries are
# listed in tests/sanitize/lsan.supp.
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0

.PHONY: run test deps configure build program sanitize sanitize-build fuzz fuzz-build fuzz-replay

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_DEBUG_INFO=$(DEBUG_INFO)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program and what it reads at run time, without the tests.
program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target Pendrel

run: program
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
		echo "No display found: starting Pendrel on Qt's offscreen platform."; \
		QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/Pendrel; \
	else \
		$(BUILD_DIR)/bin/Pendrel; \
	fi

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The test suite again, built with the address and undefined-behaviour sanitizers in a
# folder of its own (only the tests and what they need are built). SANITIZE_FOLDERS
# limits it to some folders below tests/ (each with the folders below it); empty: all.
SANITIZE_FOLDERS ?=
SANITIZE_TARGETS := $(if $(SANITIZE_FOLDERS),$(sort $(foreach list,$(shell cd tests && find $(SANITIZE_FOLDERS) -name CMakeLists.txt),test_$(subst /,_,$(patsubst %/CMakeLists.txt,%,$(list))))),pendrel_tests)
SANITIZE_LABELS := $(if $(SANITIZE_FOLDERS),-L '^($(subst $(eval) ,|,$(strip $(SANITIZE_FOLDERS))))(/|$$)')

sanitize-build: deps
	cmake -S . -B $(SANITIZE_DIR) -DPENDREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_DEBUG_INFO=$(DEBUG_INFO)
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target $(SANITIZE_TARGETS)

sanitize: sanitize-build
	cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) $(SANITIZE_LABELS)

fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) -DPENDREL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_DEBUG_INFO=$(DEBUG_INFO) \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

# Every input of every seed corpus run once through its target, nothing new tried: a
# crash once found and fixed stays fixed.
fuzz-replay: fuzz-build
	@set -e; for target in $(FUZZ_DIR)/bin/fuzz/fuzz_*; do \
		name=$${target##*/fuzz_}; \
		echo "replaying the corpus of $$name"; \
		log=$(FUZZ_DIR)/replay-$$name.log; \
		if ! find tests/fuzz/corpus/$$name -type f -print0 \
			| xargs -0 -r $$target -timeout=10 -rss_limit_mb=2048 >$$log 2>&1; then \
			cat $$log; exit 1; \
		fi; \
	done

# Every fuzz target (tests/fuzz/<name>/) runs FUZZ_SECONDS seconds, starting from its seed
# corpus tests/fuzz/corpus/<name>/; what it finds goes to $(FUZZ_DIR)/corpus/<name>/ and
# crashing inputs to $(FUZZ_DIR)/crashes/<name>/.
fuzz: fuzz-build
	@set -e; for target in $(FUZZ_DIR)/bin/fuzz/fuzz_*; do \
		name=$${target##*/fuzz_}; \
		mkdir -p $(FUZZ_DIR)/corpus/$$name $(FUZZ_DIR)/crashes/$$name; \
		echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
		$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/crashes/$$name/ \
			$(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name; \
	done
