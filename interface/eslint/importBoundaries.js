// The layers of the interface as one lint rule, checked on the path each
// import resolves to (relative specifiers are resolved against the file):
// - a domain module (a plain .ts file of a subsystem other than the shell,
//   outside its page folders, not a hook "use*.ts") imports neither React nor a component (.tsx) nor
//   anything inside a page folder;
// - only interface/shell/host/ (and the test helpers that connect it) reaches
//   the transport: its transport and client modules and the `ws` package;
// - a file of one page folder imports no internals of another page folder,
//   only that page's entry (its *Page.tsx or index.ts);
// - between the subsystems of ONE_WAY imports run one way only (tests aside).
// A page folder is a folder of a subsystem (not the shell) holding a "*Page.tsx".
import { existsSync, readdirSync, statSync } from "node:fs";
import { basename, dirname, relative, resolve, sep } from "node:path";

const REACT_PACKAGES = new Set(["react", "react-dom", "react-router", "react-i18next", "lucide-react", "@tanstack/react-virtual"]);
const TRANSPORT_PACKAGES = new Set(["ws"]);
const TRANSPORT_MODULES = ["shell/host/transport", "shell/host/client"];
// [importer, imported]: the stock page sells through the sales rules, so sales imports nothing of stock.
const ONE_WAY = [["stock", "sales"]];
const EXTENSIONS = ["", ".ts", ".tsx", ".js", ".mjs", "/index.ts", "/index.tsx"];

const packageName = (spec) => (spec.startsWith("@") ? spec.split("/").slice(0, 2).join("/") : spec.split("/")[0]);
const withoutExtension = (p) => p.replace(/\.(d\.)?(ts|tsx|js|mjs|mts)$/, "");

function resolveRelative(fromFile, spec) {
  const base = resolve(dirname(fromFile), spec);
  for (const ext of EXTENSIONS) {
    const candidate = base + ext;
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return base;
}

const pageFolderCache = new Map();
function isPageFolder(dir) {
  if (!pageFolderCache.has(dir)) {
    let found;
    try {
      found = readdirSync(dir).some((name) => /Page\.tsx$/.test(name));
    } catch {
      found = false;
    }
    pageFolderCache.set(dir, found);
  }
  return pageFolderCache.get(dir);
}

/** The page folder that holds `file` (at any depth below a subsystem's folder), or null. The shell's own screens are kit, not pages. */
function pageFolderOf(root, file) {
  if (relative(root, file).split(sep)[0] === "shell") return null;
  for (let dir = dirname(file); dir.startsWith(root + sep); dir = dirname(dir)) {
    if (isPageFolder(dir)) return dir;
  }
  return null;
}

function isTestFile(rel) {
  return /\.test\.(ts|tsx|mjs|js)$/.test(rel) || rel.startsWith(`shell${sep}testing${sep}`) || rel.includes(`${sep}testing${sep}`);
}

function isDomainModule(rel) {
  const parts = rel.split(sep);
  return parts.length >= 2 && parts[0] !== "shell" && rel.endsWith(".ts") && !rel.endsWith(".d.ts") &&
    !/^use[A-Z]/.test(basename(rel)) && !isTestFile(rel);
}

function isPageEntry(file) {
  return /Page\.tsx$/.test(file) || /^index\.tsx?$/.test(basename(file));
}

export const importBoundaries = {
  meta: {
    type: "problem",
    docs: { description: "keeps domain modules, the host transport and page folders apart" },
    schema: [{ type: "object", properties: { root: { type: "string" } }, additionalProperties: false }],
    messages: {
      domainImportsUi: "A domain module imports no {{what}} ({{spec}}): move the rule out of the page or the UI into the module.",
      transportOutsideHost: "Only interface/shell/host/ reaches the transport ({{spec}}): use invoke and the facility wrappers.",
      pageInternals: "A page imports no internals of another page ({{spec}}): move what both need into the kit or a domain module.",
      oneWay: "{{from}} imports nothing of {{to}} ({{spec}}), since {{to}} imports {{from}}: move what both need where the imports run one way.",
    },
  },
  create(context) {
    const root = resolve(context.options[0]?.root ?? context.cwd);
    const file = context.filename;
    const rel = relative(root, file);
    if (rel.startsWith("..")) return {};
    const ownPage = pageFolderOf(root, file);
    // A page folder's own .ts files (its queries) belong to the page.
    const domain = isDomainModule(rel) && !ownPage;
    const inHost = rel.startsWith(`shell${sep}host${sep}`);
    const mayUseTransport = inHost || isTestFile(rel);

    function check(node, spec) {
      if (typeof spec !== "string") return;
      const relativeSpec = spec.startsWith(".");
      const target = relativeSpec ? resolveRelative(file, spec) : null;
      const targetRel = target ? relative(root, target) : null;
      const report = (messageId, data) => context.report({ node, messageId, data: { spec, ...data } });

      if (domain) {
        if (!relativeSpec && REACT_PACKAGES.has(packageName(spec))) return report("domainImportsUi", { what: "React" });
        if (target && target.endsWith(".tsx")) return report("domainImportsUi", { what: "component" });
        if (target && pageFolderOf(root, target)) return report("domainImportsUi", { what: "page" });
      }
      if (!mayUseTransport) {
        if (!relativeSpec && TRANSPORT_PACKAGES.has(packageName(spec))) return report("transportOutsideHost");
        if (targetRel && TRANSPORT_MODULES.includes(withoutExtension(targetRel).split(sep).join("/"))) return report("transportOutsideHost");
      }
      if (targetRel && !isTestFile(rel)) {
        const [from, to] = [rel.split(sep)[0], targetRel.split(sep)[0]];
        if (ONE_WAY.some(([importer, imported]) => from === imported && to === importer)) return report("oneWay", { from, to });
      }
      if (target) {
        const otherPage = pageFolderOf(root, target);
        if (otherPage && otherPage !== ownPage && !(dirname(target) === otherPage && isPageEntry(target))) {
          return report("pageInternals");
        }
      }
    }

    return {
      ImportDeclaration: (node) => check(node.source, node.source.value),
      ExportNamedDeclaration: (node) => node.source && check(node.source, node.source.value),
      ExportAllDeclaration: (node) => check(node.source, node.source.value),
      ImportExpression: (node) => node.source.type === "Literal" && check(node.source, node.source.value),
    };
  },
};

export const quorvanePlugin = { meta: { name: "quorvane" }, rules: { "import-boundaries": importBoundaries } };
