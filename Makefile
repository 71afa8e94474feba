# The two commands of the README: `make test` and `make run`.
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
REL_DIR := build/release
FUZZ_DIR := build/fuzz

.PHONY: deps test build-test run build-release bench fuzz format clean

deps:
	bash scripts/install-deps

build-test: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_SANITIZE=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)

test: build-test
	cd $(ASAN_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

build-release: deps
	cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_BENCH=ON
	cmake --build $(REL_DIR) -j $(JOBS)

run: build-release
	bash scripts/run-suite $(REL_DIR)/bin

bench: build-release
	bash scripts/run-benchmarks $(REL_DIR)/bin

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_FUZZ=ON -DKIV_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@echo "Fuzz targets are in $(FUZZ_DIR)/bin (run one with: $(FUZZ_DIR)/bin/<target> -max_total_time=60)"

format:
	bash scripts/check-format . --fix

clean:
	rm -rf build
