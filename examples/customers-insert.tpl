INSERT INTO customers (id, first_name, last_name, city, email, phone)
  VALUES (@@ID@@, '@@FIRST_NAME@@', '@@LAST_NAME@@', '@@CITY@@', '@@EMAIL@@', '@@PHONE@@');
