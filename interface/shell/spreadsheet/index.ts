export {
  exportWorkbook, exportToExcel, exportFileName, sheetName, localToday, workbookBytes, XLSX_TYPE,
  type ExportOptions, type SheetRow, type SheetSpec,
} from "./exportWorkbook";
export { dateCell, timeCell, SheetTime } from "./dateCells";
export { exportTemplate, downloadImportTemplate, templateParts } from "./templates";
export { exportMarginWaterfall, marginWaterfallBytes, type WaterfallLabels, type WaterfallStep, type WaterfallStepType } from "./marginWaterfall";
export { saveBytesThroughDialog } from "./saveFile";
export { pickField, parseNumberCell, parseTextCell, parseDateCell, convertField } from "./cells";
export { readSheetRows, readSheetRecords, cellValue } from "./readWorkbook";
export { mapRecords, insertStatement, isSupportedSchema, type MappedRow, type NumberedRecord } from "./importRows";
export { pickExcelRows, runExcelImport, type ImportOptions } from "./runImport";
export {
  filamentsImportSchema, printersImportSchema, modelsImportSchema, ordersImportSchema, importSchemasByKey,
} from "./schemas";
export { ImportButton } from "./ImportButton";
export type { CellValue, FieldType, ImportField, ImportResult, ImportSchema, SheetRecord } from "./types";
