import type { Plugin } from "vite";
export declare function precompress(dir: string): { before: number; after: number };
export declare function precompressPlugin(): Plugin;
