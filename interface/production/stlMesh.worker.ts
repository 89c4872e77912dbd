// The mesh worker: parses STL files for the preview off the page's thread.
import { serveWorkerCalls } from "../shell/workers/workerCalls";
import { buildStlMesh, type StlMesh } from "./stlMesh";

serveWorkerCalls<ArrayBuffer | string, StlMesh>(buildStlMesh, (mesh) => [mesh.positions.buffer, mesh.normals.buffer]);
