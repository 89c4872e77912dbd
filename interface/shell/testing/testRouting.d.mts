/** QUORVANE_TEST_CONNECT_TO (and QUORVANE_TEST_CA_FILE) for a test host. */
export function testRoutingEnv(options: {
  caFile?: string;
  /** [host name, port, loopback peer port] */
  routes: [string, number, number][];
}): Record<string, string>;
