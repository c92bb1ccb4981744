UPDATE person SET "NAME" = '  Seán O''Brien ', "EMAIL" = 'sean.obrien@example.com', "BORN" = '07.03.1984', "AMOUNT" = '1.234,50', "CODE" = '00042'
  WHERE "ID" = '1';
UPDATE person SET "NAME" = 'Zoë "Zee" Müller', "EMAIL" = NULL, "BORN" = '29.02.2000', "AMOUNT" = '-12,5', "CODE" = 7
  WHERE "ID" = '2';
UPDATE person SET "NAME" = 'Ben <&> Jerry''s', "EMAIL" = 'ben&jerry@example.org', "BORN" = NULL, "AMOUNT" = '0,99', "CODE" = '08123'
  WHERE "ID" = '3';
UPDATE person SET "NAME" = NULL, "EMAIL" = NULL, "BORN" = '31.12.1999', "AMOUNT" = NULL, "CODE" = NULL
  WHERE "ID" = '4';
UPDATE person SET "NAME" = 'Renée D''Arcy', "EMAIL" = 'renée+news@example.fr', "BORN" = '01.01.1970', "AMOUNT" = 1000, "CODE" = 0
  WHERE "ID" = '5';
