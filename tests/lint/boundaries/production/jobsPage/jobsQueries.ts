export { printerRows } from "../../printers/printersPage/printersQueries";
