INSERT INTO person (id, name, email, born, amount, code) VALUES (1, 'Seán O''Brien',
  'sean.obrien@example.com', '1984-03-07', 1234.50, '00042');
INSERT INTO person (id, name, email, born, amount, code) VALUES (2, 'Zoë "Zee" Müller',
  NULL, '2000-02-29', -12.5, 7);
INSERT INTO person (id, name, email, born, amount, code) VALUES (3, 'Ben <&> Jerry''s',
  'ben&jerry@example.org', NULL, 0.99, '08123');
INSERT INTO person (id, name, email, born, amount, code) VALUES (4, NULL,
  NULL, '1999-12-31', NULL, NULL);
INSERT INTO person (id, name, email, born, amount, code) VALUES (5, 'Renée D''Arcy',
  'renée+news@example.fr', '1970-01-01', 1000, 0);
