// The interface's one way to the host. Pages and domain modules import from
// here; only this folder knows the transports.
export * from "./host";
export * from "./core";
