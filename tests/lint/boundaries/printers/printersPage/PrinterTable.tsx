export function PrinterTable({ rows }: { rows: string[] }) {
  return <ul>{rows.map((r) => <li key={r}>{r}</li>)}</ul>;
}
