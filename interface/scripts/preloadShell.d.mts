import type { Plugin } from "vite";
export declare function preloadShellPlugin(): Plugin;
