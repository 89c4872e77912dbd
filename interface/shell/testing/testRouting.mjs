// The environment that sends a host's requests for real service names to
// loopback peers over TLS the test's own authority signs (curl's connect-to
// form: "name:port:127.0.0.1:peerPort", several separated by commas).

/** routes: [name, port, peerPort] triples; caFile: the authority the host trusts besides the system's. */
export function testRoutingEnv({ caFile, routes }) {
  const env = {
    QUORVANE_TEST_CONNECT_TO: routes.map(([name, port, peerPort]) => `${name}:${port}:127.0.0.1:${peerPort}`).join(","),
  };
  if (caFile) env.QUORVANE_TEST_CA_FILE = caFile;
  return env;
}
