// The analysis worker: the geometry of large STL files, off the page's thread.
import { serveWorkerCalls } from "../shell/workers/workerCalls";
import { analyzeStl } from "./stlAnalysis";

serveWorkerCalls(analyzeStl);
