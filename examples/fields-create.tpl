CREATE TABLE IF NOT EXISTS person (@@*|sep(, )@@@@.name|ident@@ TEXT@@/*@@,
  PRIMARY KEY ("ID"));
