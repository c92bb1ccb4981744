INSERT INTO person (@@*|sep(, )@@@@.name|ident@@@@/*@@)
  VALUES (@@*|sep(, )@@@@.value|sql@@@@/*@@);
