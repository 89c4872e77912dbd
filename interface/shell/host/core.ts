// Typed wrappers of the core's inline commands.
import { invoke } from "./host";

/** The fixed number 47321; nothing listens on it. */
export const getApiPort = () => invoke<number>("get_api_port");
/** The variable's value, or null when it is not set. */
export const getEnvVar = (name: string) => invoke<string | null>("get_env_var", { name });
/** The variables that are set, by name. */
export const getEnvVars = (names: string[]) => invoke<Record<string, string>>("get_env_vars", { names });
/** Whether something exists at the path (links followed). */
export const checkPathExists = (path: string) => invoke<boolean>("check_path_exists", { path });
