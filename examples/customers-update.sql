BEGIN;
UPDATE "customers" SET "FIRST_NAME" = 'Ann', "LAST_NAME" = 'Miller', "CITY" = 'Boston', "EMAIL" = 'ann.miller@example.com', "PHONE" = NULL
  WHERE "ID" = 1;
UPDATE "customers" SET "FIRST_NAME" = 'Patrick', "LAST_NAME" = 'O''Brien', "CITY" = 'Dublin', "EMAIL" = 'p.obrien@example.ie', "PHONE" = '+353 1 555 0142'
  WHERE "ID" = 2;
UPDATE "customers" SET "FIRST_NAME" = 'Zoë', "LAST_NAME" = 'Dupont', "CITY" = 'Saint-Étienne', "EMAIL" = NULL, "PHONE" = NULL
  WHERE "ID" = 3;
UPDATE "customers" SET "FIRST_NAME" = 'Jürgen', "LAST_NAME" = 'Groß', "CITY" = 'München', "EMAIL" = 'j.gross@example.de', "PHONE" = '+49 89 555 013'
  WHERE "ID" = 4;
UPDATE "customers" SET "FIRST_NAME" = 'D''Arcy', "LAST_NAME" = 'Nolan', "CITY" = 'L''Aquila', "EMAIL" = 'darcy@example.it', "PHONE" = 'null'
  WHERE "ID" = 5;
COMMIT;
