#!/usr/bin/python3
# Writes the .xls workbooks the reader tests open (python3-xlwt). The files are
# kept beside this script; run it again only to change them.
import datetime
import os
import xlwt

here = os.path.dirname(os.path.abspath(__file__))

wb = xlwt.Workbook(encoding="utf-8")
s = wb.add_sheet("Товары")
s.write(0, 0, "Наименование")
s.write(0, 1, "Ед.")
s.write(0, 2, "Цена")
s.write(0, 3, "Штрихкод")
s.write(1, 0, "Стол кухонный")
s.write(1, 1, "шт")
s.write(1, 2, 1250.5)
s.write(1, 3, 4607001234567)
s.write(2, 0, "Стул")
s.write(2, 1, "шт")
s.write(2, 2, 300)
s.write(3, 0, "Дата")
s.write(3, 1, datetime.date(2024, 3, 8), xlwt.easyxf(num_format_str="DD.MM.YYYY"))
# The last used cell is D20: the grid ends there.
s.write(19, 3, "конец")
t = wb.add_sheet("Второй")
t.write(0, 0, "второй лист")
wb.save(os.path.join(here, "sheets.xls"))
