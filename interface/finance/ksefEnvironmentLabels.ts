// The e-invoicing environments with their dictionary labels, in the order the
// settings offer them: the section's buttons and cards and the wizard's token
// check name the environment alike.
import type { KsefEnvironment } from "./ksefConfig";

export const KSEF_ENVIRONMENT_LABELS: readonly (readonly [KsefEnvironment, string])[] = [
  ["test", "ksef.settings.envTest"],
  ["demo", "ksef.settings.envDemo"],
  ["production", "ksef.settings.envProduction"],
];

/** The label key of an environment; an unknown one is the test environment, as its address is. */
export const ksefEnvironmentLabel = (environment: string): string =>
  KSEF_ENVIRONMENT_LABELS.find(([e]) => e === environment)?.[1] ?? "ksef.settings.envTest";
