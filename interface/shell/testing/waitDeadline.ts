// Test set-up: how long a test waits for a state it needs before it fails.
// Components here read and write through a real host process, so a state comes
// after a few round trips, not within one render; on a loaded two-core machine
// those take seconds. Testing Library's own default (1 s) suits in-memory
// updates only. The deadline catches a state that never comes; it is not a
// measure of speed.
import { configure } from "@testing-library/dom";

configure({ asyncUtilTimeout: 15_000 });
