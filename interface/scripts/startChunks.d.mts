export interface ChunkModule {
  /** Relative to the interface folder; npm packages under "node_modules/". */
  path: string;
  /** Its size in the chunk before minifying. */
  size: number;
  chunk: string;
}
export interface StartChunks {
  chunks: string[];
  /** The chunks the start page loads: the entry and its static imports. */
  start: string[];
  startBytes: number;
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
