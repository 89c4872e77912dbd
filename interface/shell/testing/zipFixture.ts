// A real zip for tests: local headers, central directory and end record,
// entries stored or deflated.
import { deflateRawSync } from "node:zlib";

function crc32(data: Uint8Array): number {
  let crc = ~0;
  for (const byte of data) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

export interface ZipFixtureEntry {
  name: string;
  text: string | Buffer;
  deflate?: boolean;
  /** The unpacked size the archive claims, when it is to lie about it. */
  declaredSize?: number;
  /** The checksum recorded instead of the real one (large entries of readers that never check it). */
  crc?: number;
}

export function zip(entries: ZipFixtureEntry[]): Uint8Array {
  const locals: Buffer[] = [], centrals: Buffer[] = [];
  let offset = 0;
  for (const e of entries) {
    const raw = typeof e.text === "string" ? Buffer.from(e.text) : e.text, name = Buffer.from(e.name);
    const body = e.deflate ? deflateRawSync(raw) : raw;
    const fields = (h: Buffer, at: number) => {
      h.writeUInt16LE(e.deflate ? 8 : 0, at); h.writeUInt32LE(e.crc ?? crc32(raw), at + 6);
      h.writeUInt32LE(body.length, at + 10); h.writeUInt32LE(e.declaredSize ?? raw.length, at + 14); h.writeUInt16LE(name.length, at + 18);
    };
    const local = Buffer.alloc(30); local.writeUInt32LE(0x04034b50, 0); local.writeUInt16LE(20, 4); fields(local, 8);
    const central = Buffer.alloc(46); central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6); fields(central, 10); central.writeUInt32LE(offset, 42);
    locals.push(local, name, body); centrals.push(central, name);
    offset += 30 + name.length + body.length;
  }
  const dir = Buffer.concat(centrals), end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(entries.length, 8); end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12); end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, dir, end]));
}
