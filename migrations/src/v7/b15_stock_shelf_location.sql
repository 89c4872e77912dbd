-- A stock row's place has one column: the shelf location, which a job moved to stock, the
-- warehouses and transfers use. A place typed on the stock page (the older column, which that
-- page alone showed) moves there, since it is what the user last saw; the older column is emptied.
UPDATE stock SET shelf_location = TRIM(location) WHERE location IS NOT NULL AND TRIM(location) <> '';
UPDATE stock SET location = NULL WHERE location IS NOT NULL;
