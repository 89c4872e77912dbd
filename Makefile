# make run  - install what is missing, build the interface and the executable, start Quorvane
# make test - the same set-up and build, then every suite, ending with "N passed, N failed"

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
QUORVANE_BIN := $(abspath $(BUILD_DIR))/src/quorvane
export QUORVANE_BIN
# Each phase says how long it took; a test run collects them here for its closing table.
PHASES_FILE ?= $(abspath $(BUILD_DIR))/test-reports/phases.txt
export PHASES_FILE

.PHONY: all run test phases-begin bootstrap interface native bench clean

all: native

bootstrap:
	@sh tools/phase set-up sh tools/bootstrap

interface: bootstrap
	@sh tools/phase interface-build sh -c "cd interface && npm run build"

native: interface
	@sh tools/phase native-build sh -c "cmake -S . -B $(BUILD_DIR) -G Ninja && cmake --build $(BUILD_DIR) -j $(JOBS)"

run: native
	$(QUORVANE_BIN) $(ARGS)

test: phases-begin native
	@sh tools/run-tests $(BUILD_DIR)

# A fresh table of phases for this test run.
phases-begin:
	@mkdir -p $(dir $(PHASES_FILE)) && : >$(PHASES_FILE)

bench: native
	@sh tools/run-benches $(BUILD_DIR) $(BENCHES)

clean:
	rm -rf $(BUILD_DIR) interface/dist
