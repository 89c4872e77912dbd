import { webSocketTransport } from "../host/transport";
export const DataView = () => <span>{webSocketTransport("x")}</span>;
