import { webSocketTransport } from "../shell/host/transport";
export const open = () => webSocketTransport("ws://127.0.0.1:1/bridge");
