@echo off
rem Uninst.bat: removes exactly the files Setup.exe wrote for Orvanta, then their folder if it is empty.
cd /d "%~dp0"
del /f /q "Orvanta.exe"
del /f /q "Orvanta.htm"
del /f /q "Orvanta.jpg"
del /f /q "Readme.txt"
cd \
rem The script and its folder go last, in one line that cmd has read before the script is gone.
del /f /q "%~f0" & rmdir "%~dp0" 2>nul & exit /b 0
