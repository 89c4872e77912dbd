// `analyzeStl` in the analysis worker, so that a file of a million facets leaves
// the page responsive; where no worker can run, the same function runs here.
import { workerCall } from "../shell/workers/workerCalls";
import { analyzeStl } from "./stlAnalysis";

export const analyzeStlOffThread = workerCall(
  () => new Worker(new URL("./stlAnalysis.worker.ts", import.meta.url), { type: "module", name: "stl-analysis" }),
  analyzeStl,
);
