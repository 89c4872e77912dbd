export interface TestCa {
  /** The authority's certificate (PEM), for QUORVANE_TEST_CA_FILE or a client's trust list. */
  caFile: string;
  /** The server certificate for the host names given, signed by the authority. */
  certFile: string;
  keyFile: string;
  ca(): string;
  cert(): string;
  key(): string;
}
export function makeTestCa(dir: string, hostNames: string[], label?: string): TestCa;
