import { webSocketTransport } from "./transport";
export const invoke = (cmd: string) => webSocketTransport(cmd);
