// The e-invoicing client's operations the documents page calls. The client
// module is looked up by its file name, so the page works (showing these
// actions as not available) also where the e-invoicing module is absent.
const clients = import.meta.glob<KsefClient>("./ksefClient.ts");

export interface KsefClient {
  sendInvoiceToKsef(documentId: string): Promise<{ success: boolean; error?: string }>;
  syncReceivedInvoices(from: string, to: string): Promise<{ downloaded: number; skipped: number; failed: number }>;
}

export const KSEF_UNAVAILABLE = "ksef.errors.clientUnavailable";

export function ksefClientAvailable(): boolean {
  return Object.keys(clients).length > 0;
}

export async function ksefClient(): Promise<KsefClient> {
  const load = clients["./ksefClient.ts"];
  if (!load) throw new Error(KSEF_UNAVAILABLE);
  return load();
}
