// The table of contents of a ZIP archive (3MF projects, XLSX workbooks) read
// from the file's end, and single entries read by their offsets: a large
// archive is never read whole to learn what it holds or to fetch one part.
import { readFile } from "./fs";

/** Reads `length` bytes from `offset` (fewer at the end). */
export type RangeReader = (offset: number, length: number) => Promise<Uint8Array>;

/** A file's parts through the file facility. */
export const fileRanges = (path: string): RangeReader => (offset, length) => readFile(path, { offset, length });
/** Parts of bytes already in memory. */
export const bytesRanges = (bytes: Uint8Array): RangeReader => async (offset, length) => bytes.subarray(offset, offset + length);

export interface ZipEntry {
  name: string;
  /** 0 stored, 8 deflated. */
  method: number;
  compressedSize: number;
  /** As the archive declares it; a hostile file may lie. */
  uncompressedSize: number;
  localHeaderOffset: number;
}

/** A file that is not a readable ZIP archive, or one past a bound; the message says which in words. */
export class ZipReadError extends Error {
  override name = "ZipReadError";
}

const END_OF_DIRECTORY = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_END = 0x06064b50;
const CENTRAL_ENTRY = 0x02014b50;
const LOCAL_HEADER = 0x04034b50;
const MAX_COMMENT = 0xffff;
/** A table of contents larger than this is not that of a workbook or a project file. */
export const MAX_DIRECTORY_BYTES = 16 * 1024 * 1024;

const u16 = (b: DataView, at: number) => b.getUint16(at, true);
const u32 = (b: DataView, at: number) => b.getUint32(at, true);
const u64 = (b: DataView, at: number) => Number(b.getBigUint64(at, true));
const view = (bytes: Uint8Array) => new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);

/** The archive's entries in the order of their data in the file. */
export async function readZipDirectory(read: RangeReader, fileSize: number): Promise<ZipEntry[]> {
  const tailLength = Math.min(fileSize, 22 + MAX_COMMENT + 20);
  const tail = await read(fileSize - tailLength, tailLength);
  const t = view(tail);
  let end = -1;
  for (let at = tail.length - 22; at >= 0; at -= 1) {
    if (u32(t, at) === END_OF_DIRECTORY) {
      end = at;
      break;
    }
  }
  if (end < 0) throw new ZipReadError("The file is not a ZIP archive: it has no table of contents at its end.");
  let count = u16(t, end + 10);
  let directorySize = u32(t, end + 12);
  let directoryOffset = u32(t, end + 16);
  if (end >= 20 && u32(t, end - 20) === ZIP64_LOCATOR) {
    const at = u64(t, end - 20 + 8);
    const record = view(await read(at, 56));
    if (record.byteLength < 56 || u32(record, 0) !== ZIP64_END) throw new ZipReadError("The file's ZIP64 table of contents is damaged.");
    count = u64(record, 32);
    directorySize = u64(record, 40);
    directoryOffset = u64(record, 48);
  }
  if (directorySize > MAX_DIRECTORY_BYTES) {
    throw new ZipReadError(`The archive's table of contents is ${directorySize} bytes; at most ${MAX_DIRECTORY_BYTES} bytes (16 MiB) are read.`);
  }
  if (directoryOffset + directorySize > fileSize) throw new ZipReadError("The archive's table of contents points past the end of the file.");
  const directory = await read(directoryOffset, directorySize);
  const d = view(directory);
  const entries: ZipEntry[] = [];
  let at = 0;
  for (let i = 0; i < count && at + 46 <= directory.length; i += 1) {
    if (u32(d, at) !== CENTRAL_ENTRY) throw new ZipReadError("The archive's table of contents is damaged.");
    const nameLength = u16(d, at + 28), extraLength = u16(d, at + 30), commentLength = u16(d, at + 32);
    const entry: ZipEntry = {
      name: new TextDecoder().decode(directory.subarray(at + 46, at + 46 + nameLength)),
      method: u16(d, at + 10),
      compressedSize: u32(d, at + 20),
      uncompressedSize: u32(d, at + 24),
      localHeaderOffset: u32(d, at + 42),
    };
    readZip64Sizes(d, at + 46 + nameLength, extraLength, entry);
    entries.push(entry);
    at += 46 + nameLength + extraLength + commentLength;
  }
  return entries.sort((a, b) => a.localHeaderOffset - b.localHeaderOffset);
}

/** Sizes and offset of 0xFFFFFFFF stand in the ZIP64 extra field, in this order. */
function readZip64Sizes(d: DataView, start: number, length: number, entry: ZipEntry): void {
  const FULL = 0xffffffff;
  for (let at = start; at + 4 <= start + length;) {
    const id = u16(d, at), size = u16(d, at + 2);
    if (id === 0x0001) {
      let field = at + 4;
      if (entry.uncompressedSize === FULL) {
        entry.uncompressedSize = u64(d, field);
        field += 8;
      }
      if (entry.compressedSize === FULL) {
        entry.compressedSize = u64(d, field);
        field += 8;
      }
      if (entry.localHeaderOffset === FULL) entry.localHeaderOffset = u64(d, field);
      return;
    }
    at += 4 + size;
  }
}

/** The first `length` bytes of an entry's data as the archive stores them (compressed or not). */
export async function readZipEntryBytes(read: RangeReader, entry: ZipEntry, length = entry.compressedSize): Promise<Uint8Array> {
  const header = await read(entry.localHeaderOffset, 30);
  const h = view(header);
  if (header.length < 30 || u32(h, 0) !== LOCAL_HEADER) throw new ZipReadError(`The archive's entry ${entry.name} is damaged.`);
  const dataStart = entry.localHeaderOffset + 30 + u16(h, 26) + u16(h, 28);
  const wanted = Math.min(length, entry.compressedSize);
  return wanted === 0 ? new Uint8Array(0) : read(dataStart, wanted);
}
