export * from "../shell/host/client";
