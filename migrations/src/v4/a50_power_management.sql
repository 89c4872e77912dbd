-- Staggered start: peak power of one heating printer and how long heating takes.

ALTER TABLE power_management ADD COLUMN per_printer_peak_w INTEGER NOT NULL DEFAULT 350;
ALTER TABLE power_management ADD COLUMN heating_time_min INTEGER NOT NULL DEFAULT 3;
