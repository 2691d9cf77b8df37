@echo off
rem Renews the closure report page once, for Windows Task Scheduler, and
rem appends the messages and the exit status of the run to closure-report.log.
rem Keep this file beside closure-report.exe and set the two paths below.
rem
rem Create the task (one line, in an administrator's command prompt; the
rem account must be able to write this folder and the page's folder):
rem   schtasks /Create /TN "Closure report" /TR "C:\closure-report\closure-report.cmd" /SC MINUTE /MO 5 /RU STATION\closure-report /RP *
rem The task's "Last Run Result" is the exit status of the run (0x0, 0x2, 0x4,
rem 0x5); Task Scheduler starts no new run while one is still going.
setlocal
set "LIST=D:\exports\closures.csv"
set "PAGE=C:\inetpub\wwwroot\closures.html"

rem %~dp0 is the full path of this file's folder: the program is started by
rem its full path and so finds its settings file beside itself.
>>"%~dp0closure-report.log" echo %DATE% %TIME%
"%~dp0closure-report.exe" "%LIST%" "%PAGE%" >>"%~dp0closure-report.log" 2>&1
set "STATUS=%ERRORLEVEL%"
>>"%~dp0closure-report.log" echo.
>>"%~dp0closure-report.log" echo exit status %STATUS%
exit /b %STATUS%
