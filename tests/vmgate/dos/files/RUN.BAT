@echo off
echo from batch
HELLO 5
