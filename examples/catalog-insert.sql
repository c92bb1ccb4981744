INSERT INTO "color" (id, name) VALUES
  (1, 'red'),
  (2, 'sky blue'),
  (3, 'O''Hara green');
INSERT INTO "size" (id, name) VALUES
  (1, 'small'),
  (2, 'large');
INSERT INTO "shape" (id, name) VALUES
  (1, 'circle');
