-- Purchase currency of filaments, with the rate used to value them in PLN.

ALTER TABLE filaments ADD COLUMN currency TEXT NOT NULL DEFAULT 'PLN';
ALTER TABLE filaments ADD COLUMN fx_rate REAL;
ALTER TABLE filaments ADD COLUMN fx_rate_date TEXT;
