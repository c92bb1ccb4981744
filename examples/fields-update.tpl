UPDATE person SET @@*|except(ID)|sep(, )@@@@.name|ident@@ = @@.value|sql@@@@/*@@
  WHERE "ID" = '@@ID@@';
