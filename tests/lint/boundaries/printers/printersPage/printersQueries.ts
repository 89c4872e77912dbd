import { invoke } from "../../shell/host/host";
export const printerRows = (): string[] => (invoke("sql|select"), []);
