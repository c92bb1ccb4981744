INSERT INTO person ("ID", "NAME", "EMAIL", "BORN", "AMOUNT", "CODE")
  VALUES (1, '  Seán O''Brien ', 'sean.obrien@example.com', '07.03.1984', '1.234,50', '00042');
INSERT INTO person ("ID", "NAME", "EMAIL", "BORN", "AMOUNT", "CODE")
  VALUES (2, 'Zoë "Zee" Müller', NULL, '29.02.2000', '-12,5', 7);
INSERT INTO person ("ID", "NAME", "EMAIL", "BORN", "AMOUNT", "CODE")
  VALUES (3, 'Ben <&> Jerry''s', 'ben&jerry@example.org', NULL, '0,99', '08123');
INSERT INTO person ("ID", "NAME", "EMAIL", "BORN", "AMOUNT", "CODE")
  VALUES (4, NULL, NULL, '31.12.1999', NULL, NULL);
INSERT INTO person ("ID", "NAME", "EMAIL", "BORN", "AMOUNT", "CODE")
  VALUES (5, 'Renée D''Arcy', 'renée+news@example.fr', '01.01.1970', 1000, 0);
