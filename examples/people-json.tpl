{"id": @@ID@@@@?NAME@@, "name": "@@NAME|json@@"@@/NAME@@@@?EMAIL@@,
  "email": "@@EMAIL|json@@"@@/EMAIL@@@@?BORN@@,
  "born": "@@BORN|date(dd.MM.yyyy,yyyy-MM-dd)@@"@@/BORN@@@@?AMOUNT@@,
  "amount": @@AMOUNT|decimal@@@@/AMOUNT@@}
