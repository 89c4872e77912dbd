import { PrinterTable } from "./printersPage/PrinterTable";
export const label = () => typeof PrinterTable;
