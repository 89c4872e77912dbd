-- Learned weight of category rules.

ALTER TABLE category_rules ADD COLUMN confidence REAL NOT NULL DEFAULT 0.5;
