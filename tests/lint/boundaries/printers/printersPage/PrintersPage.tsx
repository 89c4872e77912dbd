import { PrinterTable } from "./PrinterTable";
import { printerRows } from "./printersQueries";
export default function PrintersPage() {
  return <PrinterTable rows={printerRows()} />;
}
