// The application's identity from its configuration.
import { invoke } from "./host";

export const getName = () => invoke<string>("app|name", {});
export const getVersion = () => invoke<string>("app|version", {});
export const getIdentifier = () => invoke<string>("app|identifier", {});
export const getHostVersion = () => invoke<string>("app|host_version", {});
