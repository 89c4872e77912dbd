// The four sheets users fill in by hand: which columns are read, under which
// headers (Polish and English both work) and how each cell is read. A page's own
// export reads back too: its headers, in each interface language, are aliases.
import { localToday } from "./exportWorkbook";
import { readNozzleCell } from "./nozzleCell";
import type { ImportField, ImportSchema } from "./types";

const f = (
  key: string, pl: string, en: string, aliases: string[], type: ImportField["type"],
  more: Omit<ImportField, "key" | "templateHeader" | "aliases" | "type"> = {},
): ImportField => ({ key, templateHeader: { pl, en }, aliases, type, ...more });

export const filamentsImportSchema: ImportSchema = {
  key: "filaments",
  fields: [
    f("name", "Nazwa", "Name", ["Nazwa", "Name", "name"], "string", { required: true, width: 25, example: "PLA Yellow Sample" }),
    f("brand", "Producent", "Brand", ["Producent", "Brand", "brand", "Marka", "Marke"], "string", { width: 18, example: "Bambu Lab" }),
    f("material", "Materiał", "Material", ["Materiał", "Material", "material", "Material type"], "string", { default: "PLA", width: 10, example: "PLA" }),
    f("color", "Kolor", "Color", ["Kolor", "Color", "color", "Colour", "Nazwa koloru", "Colour name", "Farbname"], "string", { width: 14, example: "Yellow" }),
    f("weight_initial_g", "Waga początkowa (g)", "Initial weight (g)", ["Waga początkowa (g)", "Initial weight (g)", "Weight initial", "Waga", "Anfangsgewicht (g)"], "number", { default: 1000, width: 16, example: 1000 }),
    f("weight_current_g", "Waga obecna (g)", "Current weight (g)", ["Waga obecna (g)", "Current weight (g)", "Weight current", "Aktuelles Gewicht (g)"], "number", { default: 1000, width: 16, example: 1000 }),
    f("purchase_price", "Cena zakupu", "Purchase price", ["Cena zakupu", "Purchase price", "Price", "Cena", "Kaufpreis"], "number", { default: 0, width: 14, example: 89.99 }),
    f("purchase_date", "Data zakupu", "Purchase date", ["Data zakupu", "Purchase date", "Date", "Kaufdatum"], "date", { width: 14, example: () => localToday() }),
    f("color_primary", "Kolor (HEX)", "Color (HEX)", ["Kolor (HEX)", "Color (HEX)", "Hex", "HEX", "Kolor główny", "Main colour", "Hauptfarbe"], "string", { width: 12, example: "#f2b84a" }),
    f("notes", "Notatki", "Notes", ["Notatki", "Notes", "notes", "Comment", "Notizen"], "string", { width: 30 }),
  ],
};

export const printersImportSchema: ImportSchema = {
  key: "printers",
  fields: [
    f("name", "Nazwa", "Name", ["Nazwa", "Name", "name"], "string", { required: true, width: 25, example: "Bambu X1C #1" }),
    f("brand", "Producent", "Brand", ["Producent", "Brand", "brand", "Hersteller"], "string", { width: 16, example: "Bambu Lab" }),
    f("model", "Model", "Model", ["Model", "model", "Modell"], "string", { width: 18, example: "X1 Carbon" }),
    f("power_w", "Pobór mocy (W)", "Power consumption (W)", ["Pobór mocy (W)", "Power consumption (W)", "Power", "Pobór mocy", "Power (W)", "Leistung (W)"], "number", { default: 250, width: 14, example: 250 }),
    f("status", "Status", "Status", ["Status", "status"], "enum", {
      enumValues: ["free", "busy", "maintenance"], default: "free", width: 14, example: "free",
      // The printers page's export writes the word of the interface's language.
      enumWords: { wolna: "free", "zajęta": "busy", konserwacja: "maintenance", frei: "free", belegt: "busy", wartung: "maintenance" },
    }),
    f("total_print_hours", "Godziny druku", "Print hours", ["Godziny druku", "Print hours", "Druckstunden", "total_print_hours"], "number", { width: 14, example: 0 }),
    f("nozzle", "Dysza", "Nozzle", ["Dysza", "Nozzle", "Düse", "nozzle"], "string", {
      width: 22, example: "0.4mm Brass",
      form: { accepts: (text) => readNozzleCell(text) !== null, refusal: "common.importNotNozzle" },
    }),
    f("location", "Lokalizacja", "Location", ["Lokalizacja", "Location", "Standort", "location"], "string", { width: 16 }),
    f("serial_number", "Numer seryjny", "Serial number", ["Numer seryjny", "Serial number", "Seriennummer", "serial_number"], "string", { width: 18 }),
    f("notes", "Notatki", "Notes", ["Notatki", "Notes", "notes", "Notizen"], "string", { width: 30 }),
  ],
};

export const modelsImportSchema: ImportSchema = {
  key: "models",
  fields: [
    f("name", "Nazwa", "Name", ["Nazwa", "Name", "name"], "string", { required: true, width: 25, example: "Model demo" }),
    f("sku", "SKU", "SKU", ["SKU", "sku", "Code"], "string", { width: 14, example: "SKU-001" }),
    f("category", "Kategoria", "Category", ["Kategoria", "Category", "category"], "string", { width: 18, example: "Decor" }),
    f("default_price", "Cena domyślna", "Default price", ["Cena domyślna", "Default price", "Price", "Cena"], "number", { default: 0, width: 14, example: 49.99 }),
    f("description", "Opis", "Description", ["Opis", "Description", "description"], "string", { width: 30 }),
    f("notes", "Notatki", "Notes", ["Notatki", "Notes", "notes"], "string", { width: 30 }),
  ],
};

export const ordersImportSchema: ImportSchema = {
  key: "orders",
  fields: [
    f("order_number", "Numer", "Number", ["Numer", "Number", "order_number", "Order number", "Nummer"], "string", { width: 14, example: "ORD-2026-001" }),
    f("customer_name", "Klient", "Customer", ["Klient", "Customer", "customer_name", "Kunde"], "string", { required: true, width: 22, example: "Jan Kowalski" }),
    f("customer_contact", "Kontakt", "Contact", ["Kontakt", "Contact", "customer_contact", "Email", "Phone", "Kontakt klienta", "Customer contact", "Kundenkontakt"], "string", { width: 18, example: "jan.kowalski@example.com" }),
    f("status", "Status", "Status", ["Status", "status"], "enum", {
      enumValues: ["new", "in_progress", "ready", "delivered", "cancelled"], default: "new", width: 14, example: "new",
      // The orders page's export writes the word of the interface's language.
      enumWords: {
        nowe: "new", "w realizacji": "in_progress", gotowe: "ready", dostarczone: "delivered", anulowane: "cancelled",
        "in progress": "in_progress",
        neu: "new", "in bearbeitung": "in_progress", fertig: "ready", geliefert: "delivered", storniert: "cancelled",
      },
    }),
    f("priority", "Priorytet", "Priority", ["Priorytet", "Priority", "priority", "Priorität"], "enum", {
      enumValues: ["low", "normal", "high", "urgent"], default: "normal", width: 12, example: "normal",
      enumWords: { niski: "low", normalny: "normal", wysoki: "high", pilny: "urgent", niedrig: "low", hoch: "high", dringend: "urgent" },
    }),
    f("total_amount", "Wartość", "Amount", ["Wartość", "Amount", "Total", "total_amount", "Kwota", "Betrag"], "number", { default: 0, width: 14, example: 199 }),
    f("due_date", "Termin", "Due date", ["Termin", "Due date", "due_date", "Fälligkeit"], "date", { width: 14 }),
    f("notes", "Notatki", "Notes", ["Notatki", "Notes", "notes", "Notizen"], "string", { width: 30 }),
  ],
};

export const importSchemasByKey: Record<string, ImportSchema> = {
  filaments: filamentsImportSchema,
  printers: printersImportSchema,
  models: modelsImportSchema,
  orders: ordersImportSchema,
};
