INSERT INTO person (id, name, email, born, amount, code) VALUES (@@ID|sql@@, @@NAME|trim|sql@@,
  @@EMAIL|sql@@, @@BORN|date(dd.MM.yyyy,yyyy-MM-dd)|sql@@, @@AMOUNT|decimal|sql@@, @@CODE|sql@@);
