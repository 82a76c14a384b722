# Front door of the build: CMake does the work, in build/.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all configure test demo preview bench test-sanitize fuzz mutants install clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Optimised as the ordinary build is: the sanitizers keep their checks, and
# the tests that talk to a real door over a pty or socket keep their pace.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DKESTRIVA_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo"

demo: all
	./demo/run

preview: all
	./demo/preview

# Both programs, their manual pages and share/kestriva/ under PREFIX, staged
# below DESTDIR when it is given.
install: all
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

bench: all
	./bench/run $(BUILD)

# Builds the fuzz targets with clang in build-fuzz and runs each for FUZZ_SECONDS.
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) ./fuzz/run

# Injects the faults of tools/mutants/faults one at a time into a scratch
# copy in build-mutants and says which of them no test caught (not in CI).
# MUTANTS=part|part injects only the faults whose names hold a part.
MUTANTS ?=
mutants:
	JOBS=$(JOBS) ./tools/mutants/run build-mutants "$(MUTANTS)"

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-mutants
