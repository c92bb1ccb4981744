INSERT INTO "customers" ("ID", "FIRST_NAME", "LAST_NAME", "CITY", "EMAIL", "PHONE") VALUES
(1, 'Ann', 'Miller', 'Boston', 'ann.miller@example.com', NULL),
(2, 'Patrick', 'O''Brien', 'Dublin', 'p.obrien@example.ie', '+353 1 555 0142'),
(3, 'Zoë', 'Dupont', 'Saint-Étienne', NULL, NULL),
(4, 'Jürgen', 'Groß', 'München', 'j.gross@example.de', '+49 89 555 013'),
(5, 'D''Arcy', 'Nolan', 'L''Aquila', 'darcy@example.it', 'null');
