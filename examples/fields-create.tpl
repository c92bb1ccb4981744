@@?#record=1@@CREATE TABLE person (@@*|sep(, )@@@@.name|ident@@ TEXT@@/*@@,
  PRIMARY KEY ("ID"));@@/#record@@
