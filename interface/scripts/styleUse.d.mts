/** The style sheets that `files` import, as absolute paths. */
export function sheetsImportedBy(files: Iterable<string>): Set<string>;
/** Class name → the sheets whose selectors name it (compound names only). */
export function classDefinitions(): Map<string, Set<string>>;
/** The class names the components among `files` use that only sheets outside `sheets` define. */
export function borrowedClasses(files: Iterable<string>, sheets: Set<string>): Map<string, { file: string; sheets: string[] }>;
