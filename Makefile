# Barwright: `make run` starts the program, `make test` builds everything and runs every test.
.PHONY: all setup build build-host build-win32 build-win64 test run clean fuzz

all: build

setup:
	@tools/setup

build: setup
	@$(MAKE) --no-print-directory build-host build-win64 build-win32

build-host:
	@cmake --preset host >/dev/null
	@cmake --build --preset host

build-win64:
	@cmake --preset win64 >/dev/null
	@cmake --build --preset win64

# The 32-bit program and its libraries are built on every machine; its test programs where
# 32-bit processes start, natively or under emulation (with the bounds and shards of
# cmake/EmulatedTests.cmake there), none where neither (tools/run-tests says which).
build-win32:
	@if tools/can-run-32bit; then tests="-DBW_TESTS=ON -DBW_TEST_SET=all"; \
	 elif tools/emulate-32bit --check 2>/dev/null; then tests="-DBW_TESTS=ON -DBW_TEST_SET=emulated"; \
	 else tests="-DBW_TESTS=OFF"; fi; \
	 cmake --preset win32 $$tests >/dev/null
	@cmake --build --preset win32

# Every phase timed; the times are printed at the end, whatever the tests' outcome. The builds
# run in turn, and each group of tests starts as soon as the build it needs is done, beside the
# builds still running and the other groups (tools/run-tests). Set-up runs as the user; the
# builds and tests with a home of their own, empty at the start (tools/own-home).
test:
	@rm -f build/phase-times build/phase-notes build/phase-slowest build/phase-begin
	@tools/phase --begin
	@tools/phase set-up $(MAKE) --no-print-directory setup
	@tools/own-home sh -c 'tools/wine-templates && exec tools/run-tests --build'; status=$$?; tools/phase --report; exit $$status

# The readers' fuzz targets under clang's libFuzzer: FUZZ_SECONDS each (default 60), FUZZ_JOBS at
# a time (default 2).
fuzz: setup
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@tools/run-fuzz

# The 32-bit program where this machine can start 32-bit processes, the 64-bit one elsewhere.
run: setup
	@tools/run-program

clean:
	rm -rf build/host build/win32 build/win64 build/fuzz build/wine-* build/run-* build/home build/test-logs build/phase-times build/phase-notes build/phase-slowest build/phase-begin
