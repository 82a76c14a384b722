# Front door of the build: CMake does the work, in build/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all configure configure-tests test demo preview bench test-sanitize fuzz mutants install deb clean

# Each entry first installs the Debian packages it needs that are missing
# (tools/install-packages holds the list). The programs need only the build
# group; the tests, and what only they use, are configured by `make test`
# and `make bench` alone (KESTRIVA_TESTS), and stay in the build from then on.
all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@./tools/install-packages build
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure-tests:
	@./tools/install-packages build test
	@grep -qx 'KESTRIVA_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null || cmake -S . -B $(BUILD) -DKESTRIVA_TESTS=ON $(CMAKE_FLAGS)

test: configure-tests
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Optimised as the ordinary build is: the sanitizers keep their checks, and
# the tests that talk to a real door over a pty or socket keep their pace.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DKESTRIVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo"

demo: all
	./demo/run

preview: all
	./demo/preview

# The programs, their manual pages, share/kestriva/ and the documents of
# share/doc/kestriva/ under PREFIX, staged below DESTDIR when it is given.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The same files as a Debian package, $(BUILD)/kestriva_VERSION_ARCH.deb.
deb: configure
	@./tools/install-packages deb
	cmake --build $(BUILD) -j $(JOBS) --target package

bench: configure-tests
	cmake --build $(BUILD) -j $(JOBS)
	./bench/run $(BUILD)

# Builds the fuzz targets with clang in build-fuzz and runs each for FUZZ_SECONDS.
fuzz:
	@./tools/install-packages build fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./fuzz/run

# Injects the faults of tools/mutants/faults one at a time into a scratch
# copy in build-mutants and says which of them no test caught (not in CI).
# MUTANTS=part|part injects only the faults whose names hold a part.
MUTANTS ?=
mutants:
	@./tools/install-packages build test
	JOBS=$(JOBS) ./tools/mutants/run build-mutants "$(MUTANTS)"

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-mutants
