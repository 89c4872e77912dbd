import { PrinterTable } from "../../printers/printersPage/PrinterTable";
export const JobRow = () => <PrinterTable rows={[]} />;
