// One picture of a printer's camera as a data address built from its bytes,
// fetched through the host (a stream that does not end in time gives none).
import { bytesOf, fetch as hostFetch, headerOf } from "../../shell/host/http";

const MAX_BYTES = 5 * 1024 * 1024;

export async function webcamPicture(url: string): Promise<string | null> {
  if (!/^https?:\/\//.test(url)) return null;
  try {
    const response = await hostFetch(url, { method: "GET", responseType: "binary", maxBodyBytes: MAX_BYTES, timeoutMs: 5_000, connectTimeoutMs: 3_000 });
    const type = (headerOf(response, "content-type") ?? "").split(";")[0].trim();
    if (!response.ok || !/^image\/(jpeg|png|webp|gif)$/.test(type)) return null;
    const bytes = bytesOf(response);
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return `data:${type};base64,${btoa(binary)}`;
  } catch {
    return null;
  }
}
