# make run  - install what is missing, build the interface and the executable, start Quorvane
# make test - the same set-up and build, then every suite, ending with "N passed, N failed"

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
QUORVANE_BIN := $(abspath $(BUILD_DIR))/src/quorvane
export QUORVANE_BIN

.PHONY: all run test bootstrap interface native bench clean

all: native

bootstrap:
	@sh tools/bootstrap

interface: bootstrap
	cd interface && npm run build

native: interface
	cmake -S . -B $(BUILD_DIR) -G Ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: native
	$(QUORVANE_BIN) $(ARGS)

test: native
	@sh tools/run-tests $(BUILD_DIR)

bench: native
	@sh tools/run-benches $(BUILD_DIR) $(BENCHES)

clean:
	rm -rf $(BUILD_DIR) interface/dist
