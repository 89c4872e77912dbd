// The preview's mesh, parsed in the mesh worker (or here where none can run).
import { workerCall } from "../shell/workers/workerCalls";
import { buildStlMesh } from "./stlMesh";

export const loadStlMesh = workerCall(
  () => new Worker(new URL("./stlMesh.worker.ts", import.meta.url), { type: "module", name: "stl-mesh" }),
  buildStlMesh,
);
