# SPDX-License-Identifier: GPL-3.0-or-later
# The build for tools that expect `make` at the top, such as OpenBench
# (`make EXE=<name> [CXX=clang++]`). The build itself is CMake's: a Release
# build of the engine alone (no tests, so GoogleTest is not needed) in
# build-make/<compiler>/, a folder of its own so that it never disturbs a
# developer's build/; then the engine is copied to EXE.
#
#   make                        ./tarvolin, with g++ (profile-guided and link-time optimised)
#   make EXE=path/name          the engine at path/name (the folder is made)
#   make CXX=clang++            built with clang++ (link-time optimised; the profile step is g++'s)
#   make clean                  removes build-make/ and ./tarvolin
#
# JOBS (default: every core) sets the compile jobs; CMAKE_FLAGS adds flags to
# the configure step (e.g. CMAKE_FLAGS=-DTARVOLIN_NATIVE=OFF for an engine
# that must run on other CPUs than this one).

EXE ?= tarvolin
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CMAKE_FLAGS ?=
# One build folder per compiler: switching CXX would otherwise make CMake
# throw away the cache of the other.
BUILD := build-make/$(notdir $(firstword $(CXX)))

.PHONY: all clean

# Always run: CMake knows what is out of date. The make that CMake starts gets
# its job count from --parallel, not from this make's jobserver, which it
# cannot reach. The engine is copied through a temporary name, so that a
# running copy of EXE does not stop the copy ("text file busy") and EXE is
# never half written.
all:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTARVOLIN_TESTS=OFF \
	  -DCMAKE_CXX_COMPILER=$(CXX) $(CMAKE_FLAGS)
	env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL $(CMAKE) --build $(BUILD) --target tarvolin --parallel $(JOBS)
	@mkdir -p "$(dir $(EXE))"
	cp "$(BUILD)/tarvolin" "$(EXE).tmp"
	mv -f "$(EXE).tmp" "$(EXE)"
	@echo "make: the engine is $(EXE)"

clean:
	rm -rf build-make
	rm -f tarvolin
