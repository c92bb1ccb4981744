INSERT INTO person (@@*|sep(, )@@@@.name|ident@@@@/*@@)
  VALUES (@@*|sep(, )@@@@.value|sql@@@@/*@@)
  ON CONFLICT ("ID") DO UPDATE SET @@*|except(ID)|sep(, )@@@@.name|ident@@ = EXCLUDED.@@.name|ident@@@@/*@@;
