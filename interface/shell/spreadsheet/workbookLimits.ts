// What an import accepts before the spreadsheet library loads a workbook: the
// library holds the whole file, every unpacked part and every cell at once,
// so size, unpacked size and row count are checked first, from the file's
// table of contents and by unpacking each part once with a running count that
// stops at the bound (a part that unpacks to more than it declares, as in a
// zip bomb, is stopped there too).
import { bytesRanges, readZipDirectory, ZipReadError, type ZipEntry } from "../host/zipParts";

export const MAX_WORKBOOK_BYTES = 16 * 1024 * 1024;
export const MAX_UNPACKED_BYTES = 64 * 1024 * 1024;
export const MAX_WORKBOOK_ROWS = 50_000;

const MIB = 1024 * 1024;

/** A workbook refused before it is read; `key` and `params` give the page's text. */
export class WorkbookRefusal extends Error {
  override name = "WorkbookRefusal";
  constructor(message: string, readonly key: string, readonly params: Record<string, string | number> = {}) {
    super(message);
  }
}

export const workbookTooLarge = (size: number) =>
  new WorkbookRefusal(
    `The workbook is ${Math.ceil(size / MIB)} MB; files up to ${MAX_WORKBOOK_BYTES / MIB} MB can be imported.`,
    "common.workbookTooLarge", { size: Math.ceil(size / MIB), limit: MAX_WORKBOOK_BYTES / MIB },
  );

const unpackedTooLarge = () =>
  new WorkbookRefusal(
    `Unpacked, the workbook would take more than ${MAX_UNPACKED_BYTES / MIB} MB; at most ${MAX_UNPACKED_BYTES / MIB} MB can be imported.`,
    "common.workbookUnpackedTooLarge", { limit: MAX_UNPACKED_BYTES / MIB },
  );

const tooManyRows = () =>
  new WorkbookRefusal(
    `The workbook has more than ${MAX_WORKBOOK_ROWS} rows; at most ${MAX_WORKBOOK_ROWS} rows can be imported at once. Split it into smaller files.`,
    "common.workbookTooManyRows", { limit: MAX_WORKBOOK_ROWS },
  );

const damaged = (reason: string) =>
  new WorkbookRefusal(`The file is not a readable XLSX workbook: ${reason}`, "common.workbookDamaged", { reason });

export interface CheckOptions {
  /** Share of the check done, 0 to 1. */
  onProgress?(done: number): void;
  signal?: AbortSignal;
}

const isWorksheet = (name: string) => /^xl\/worksheets\/[^/]+\.xml$/i.test(name);

/** Throws a WorkbookRefusal when the workbook's bytes are past a bound or not a workbook. */
export async function checkWorkbook(bytes: Uint8Array, options: CheckOptions = {}): Promise<void> {
  if (bytes.length > MAX_WORKBOOK_BYTES) throw workbookTooLarge(bytes.length);
  let entries: ZipEntry[];
  try {
    entries = await readZipDirectory(bytesRanges(bytes), bytes.length);
  } catch (error) {
    if (error instanceof ZipReadError) throw damaged(error.message);
    throw error;
  }
  const declared = entries.reduce((sum, e) => sum + e.uncompressedSize, 0);
  if (declared > MAX_UNPACKED_BYTES) throw unpackedTooLarge();

  const packedTotal = entries.reduce((sum, e) => sum + e.compressedSize, 0) || 1;
  let packedDone = 0;
  let unpacked = 0;
  let rows = 0;
  for (const entry of entries) {
    options.signal?.throwIfAborted();
    const counter = isWorksheet(entry.name) ? rowCounter() : null;
    const entryBytes = await unpackCounted(bytes, entry, (chunk) => {
      unpacked += chunk.length;
      if (unpacked > MAX_UNPACKED_BYTES) throw unpackedTooLarge();
      if (counter) {
        rows += counter(chunk);
        if (rows > MAX_WORKBOOK_ROWS) throw tooManyRows();
      }
    });
    if (entryBytes > entry.uncompressedSize) throw damaged(`${entry.name} unpacks to more than it declares`);
    packedDone += entry.compressedSize;
    options.onProgress?.(packedDone / packedTotal);
  }
}

/** Counts "<row" elements across chunks (a tag may be cut between two). */
function rowCounter(): (chunk: Uint8Array) => number {
  const decoder = new TextDecoder();
  let carry = "";
  return (chunk) => {
    const text = carry + decoder.decode(chunk, { stream: true });
    const found = text.match(/<row[\s>]/g)?.length ?? 0;
    carry = text.slice(-4); // shorter than a whole "<row " so nothing counts twice
    return found;
  };
}

/** Unpacks one entry, handing each chunk to `seen` (which may throw to stop); answers the unpacked length. */
async function unpackCounted(bytes: Uint8Array, entry: ZipEntry, seen: (chunk: Uint8Array) => void): Promise<number> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = entry.localHeaderOffset;
  if (at + 30 > bytes.length || view.getUint32(at, true) !== 0x04034b50) throw damaged(`the entry ${entry.name} is damaged`);
  const start = at + 30 + view.getUint16(at + 26, true) + view.getUint16(at + 28, true);
  const packed = bytes.subarray(start, start + entry.compressedSize);
  if (entry.method === 0) {
    seen(packed);
    return packed.length;
  }
  if (entry.method !== 8) throw damaged(`the entry ${entry.name} uses an unknown compression`);
  const reader = new Blob([packed as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  let length = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      length += value.length;
      seen(value);
      // Past its declared size the entry is stopped at once, not unpacked to its end.
      if (length > entry.uncompressedSize) break;
    }
  } catch (error) {
    if (error instanceof WorkbookRefusal) throw error;
    throw damaged(`the entry ${entry.name} cannot be unpacked`);
  } finally {
    reader.cancel().catch(() => undefined);
  }
  return length;
}
