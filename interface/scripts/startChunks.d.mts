export interface ChunkModule {
  /** Relative to the interface folder; npm packages under "node_modules/". */
  path: string;
  /** Its size in the chunk before minifying. */
  size: number;
  chunk: string;
}
export interface StartChunks {
  chunks: string[];
  /** The scripts the start page itself names: its entry and those it preloads. */
  startPageScripts: string[];
  /** The chunks the start page loads: the entry, the shell, the signed-in shell that follows its first frame, and their static imports. */
  start: string[];
  startBytes: number;
  /** The chunks the first sign-in screen is drawn from: the entry, the shell and their static imports. */
  signInStart: string[];
  signInStartBytes: number;
  signInStartModules: ChunkModule[];
  allBytes: number;
  chunkBytes(name: string): number;
  startModules: ChunkModule[];
  allModules: ChunkModule[];
  /** The modules a page module (its path, e.g. "stock/modelsPage/ModelsPage.tsx") opens with: its chunk and their static imports; null for no such page. */
  openingModules(pagePath: string): ChunkModule[] | null;
}
export const interfaceRoot: string;
/** Builds the interface into `outDir` and reports its chunks. */
export function buildStartChunks(outDir: string): Promise<StartChunks>;
