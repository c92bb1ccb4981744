BEGIN;
CREATE TABLE "customers" (
  "ID" integer NOT NULL,
  "FIRST_NAME" varchar(7) NOT NULL,
  "LAST_NAME" varchar(7) NOT NULL,
  "CITY" varchar(13) NOT NULL,
  "EMAIL" varchar(22),
  "PHONE" varchar(15),
  PRIMARY KEY ("ID")
);
COMMIT;
