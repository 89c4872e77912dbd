// Path computations on text; resolveDirectory names the application's folders.
import { invoke } from "./host";

export type BaseDirectory =
  | "AppConfig" | "AppData" | "AppLocalData" | "AppCache" | "AppLog" | "Data" | "LocalData" | "Config"
  | "Cache" | "Home" | "Resource" | "Temp" | "Desktop" | "Document" | "Download" | "Picture";

export const join = (...paths: string[]) => invoke<string>("path|join", { paths });
export const normalize = (path: string) => invoke<string>("path|normalize", { path });
export const resolve = (...paths: string[]) => invoke<string>("path|resolve", { paths });
export const basename = (path: string, ext?: string) => invoke<string>("path|basename", { path, ext });
export const dirname = (path: string) => invoke<string>("path|dirname", { path });
/** The extension without its dot; "" when there is none. */
export const extname = (path: string) => invoke<string>("path|extname", { path });
export const isAbsolute = (path: string) => invoke<boolean>("path|is_absolute", { path });
/** The folder, or a path below it (a path that would leave it is refused). */
export const resolveDirectory = (directory: BaseDirectory, path?: string) =>
  invoke<string>("path|resolve_directory", { directory, path });
export const appDataDir = () => resolveDirectory("AppData");
export const dataDir = () => resolveDirectory("Data");
export const localDataDir = () => resolveDirectory("LocalData");
