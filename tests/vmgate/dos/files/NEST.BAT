@echo off
md R:\SUB
md R:\SUB\DEEP
echo x > R:\SUB\DEEP\F.TXT
