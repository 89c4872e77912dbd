-- Reference lists filled by the warehouse step of the first-run wizard.

CREATE TABLE IF NOT EXISTS filament_categories (
    name TEXT PRIMARY KEY
);

CREATE TABLE IF NOT EXISTS job_statuses (
    key TEXT PRIMARY KEY,
    label TEXT
);

CREATE TABLE IF NOT EXISTS expense_categories (
    name TEXT PRIMARY KEY
);
