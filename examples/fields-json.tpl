{@@*|sep(, )@@@@?.value@@"@@.name|json@@": "@@.value|json@@"@@/.value@@@@/*@@}
