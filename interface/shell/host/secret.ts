// Named secrets in the user's secret store (never in local storage).
import { invoke } from "./host";

/** The secret, or null when none is stored under the name. */
export const getSecret = (name: string) => invoke<string | null>("secret|get", { name });
export const setSecret = (name: string, value: string) => invoke<null>("secret|set", { name, value });
/** True when a secret was removed. */
export const deleteSecret = (name: string) => invoke<boolean>("secret|delete", { name });
