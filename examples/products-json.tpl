  {"sku": "@@sku@@", "name": "@@name@@", "price": @@price@@, "stock": @@stock@@}
