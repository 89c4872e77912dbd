// Ends or restarts the application (restart keeps the program's arguments).
import { invoke } from "./host";

export const exit = (code = 0) => invoke<null>("process|exit", { code });
export const relaunch = () => invoke<null>("process|restart", {});
