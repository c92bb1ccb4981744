  (@@ID@@, '@@FIRST_NAME@@', '@@LAST_NAME@@', '@@CITY@@', '@@EMAIL@@', '@@PHONE@@')
