import { printerRows } from "./printersPage/printersQueries";
export const count = () => printerRows().length;
