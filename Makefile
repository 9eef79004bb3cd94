# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
SAN_BUILD  ?= build-sanitize
GENERATOR  ?= Ninja
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 300

.PHONY: all deps configure build run test test-main test-sanitize format-check package bench fuzz clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_WERROR=ON -DVESK_UI=ON $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/vesk-decoder ]; then $(BUILD)/vesk-decoder; \
	else echo "The window program is not built yet; $(BUILD)/vesk-decoder-cli decodes logs in batch."; fi

test: test-main test-sanitize format-check

test-main: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVESK_WERROR=ON -DVESK_SANITIZE=ON -DVESK_UI=ON $(CMAKE_ARGS)
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

format-check: deps
	git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

# The Debian package, $(BUILD)/vesk-decoder_VERSION_ARCH.deb.
package: build
	cmake --build $(BUILD) --target package

# Speed and memory of the batch tool and of the window; not part of the tests.
bench: build
	bench/run.sh $(BUILD)
	bench/archive.sh $(BUILD)
	bench/shared_archive.sh $(BUILD)
	bench/ui/ui_bench.sh $(BUILD)
	bench/ui/archive_window_bench.sh $(BUILD)

# Feeds arbitrary bytes through the whole decode run for FUZZ_SECONDS, from the seed corpus;
# new inputs the fuzzer finds are kept in $(FUZZ_BUILD)/corpus.
fuzz:
	VESK_FUZZ=1 scripts/install-deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/tests/fuzz/decode_fuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	  -print_final_stats=1 $(FUZZ_BUILD)/corpus tests/corpus

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(FUZZ_BUILD)
