BEGIN;
DELETE FROM "customers" WHERE "ID" = 1;
DELETE FROM "customers" WHERE "ID" = 2;
DELETE FROM "customers" WHERE "ID" = 3;
DELETE FROM "customers" WHERE "ID" = 4;
DELETE FROM "customers" WHERE "ID" = 5;
COMMIT;
