// Opens mailto:, tel:, http: and https: addresses with the desktop's programs.
import { invoke } from "./host";

export const openUrl = (url: string) => invoke<null>("opener|open_url", { url });
/** Opens the folder that holds the file (a path the file facility admits). */
export const revealItemInDir = (path: string) => invoke<null>("opener|reveal_item_in_dir", { path });
