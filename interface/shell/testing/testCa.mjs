// A throwaway certificate authority and a server certificate it signs, made
// with `openssl` in a folder of the test's own, so a test can speak verified
// TLS to a loopback peer under a real host name.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

function openssl(args, cwd) {
  try {
    execFileSync("openssl", args, { cwd, stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    throw new Error(`openssl ${args[0]} failed: ${error.stderr?.toString() || error.message}`, { cause: error });
  }
}

/** A name fit for a subjectAltName entry: a DNS name or an IPv4 address, nothing that could inject config. */
function altName(name) {
  if (/^\d{1,3}(\.\d{1,3}){3}$/.test(name)) return `IP:${name}`;
  if (/^(\*\.)?[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$/.test(name)) return `DNS:${name}`;
  throw new Error(`not a host name: ${JSON.stringify(name)}`);
}

/**
 * Makes `<dir>/ca.pem` and a server key and certificate for `hostNames`
 * (plus localhost and 127.0.0.1). `label` keeps two authorities in one folder apart.
 */
export function makeTestCa(dir, hostNames, label = "test") {
  mkdirSync(dir, { recursive: true });
  const f = (suffix) => `${label}-${suffix}`;
  const names = [...new Set([...hostNames, "localhost", "127.0.0.1"])].map(altName).join(",");
  openssl(["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
    "-subj", `/CN=Quorvane ${label} CA`, "-addext", "basicConstraints=critical,CA:TRUE",
    "-addext", "keyUsage=critical,keyCertSign,cRLSign",
    "-keyout", f("ca.key"), "-out", f("ca.pem")], dir);
  openssl(["req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-subj", `/CN=${hostNames[0] ?? "localhost"}`, "-addext", `subjectAltName=${names}`,
    "-addext", "extendedKeyUsage=serverAuth", "-keyout", f("server.key"), "-out", f("server.csr")], dir);
  openssl(["x509", "-req", "-in", f("server.csr"), "-CA", f("ca.pem"), "-CAkey", f("ca.key"), "-CAcreateserial",
    "-copy_extensions", "copyall", "-days", "2", "-out", f("server.pem")], dir);
  return {
    caFile: join(dir, f("ca.pem")),
    certFile: join(dir, f("server.pem")),
    keyFile: join(dir, f("server.key")),
    ca: () => readFileSync(join(dir, f("ca.pem")), "utf8"),
    cert: () => readFileSync(join(dir, f("server.pem")), "utf8"),
    key: () => readFileSync(join(dir, f("server.key")), "utf8"),
  };
}
