"""Prints a stick table of the `ferund` package first on the path, every
float in hexadecimal, so that two builds of the extension can be compared
byte for byte (the package pip builds and the one of the CMake build).

usage: dump_table.py DATA_DIR   (DATA_DIR holds wallet.dat and level_energy.dat)
"""
import os
import sys
import warnings

import ferund

folder = sys.argv[1]
data = ferund.Data(os.path.join(folder, "wallet.dat"), os.path.join(folder, "level_energy.dat"))
with warnings.catch_warnings(record=True) as notes:
    warnings.simplefilter("always")
    table = ferund.table(["28Si(p,t)", "28Si(p,d)", "12C(a,a)", "16O(d,p)"], [10, 35, 60.5],
                         [0, 7.5, 15, 40, 90, 150], data=data)
for name, column in table.items():
    for i, value in enumerate(column.tolist()):
        print(name, i, value.hex() if isinstance(value, float) else repr(value))
for note in notes:
    print("note", str(note.message))
