@echo off
rem Renews the closure report page once, for Windows Task Scheduler, and
rem appends the messages, one a line, and the exit status of the run to
rem closure-report.log.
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
set "LOG=%~dp0closure-report.log"
set "OUT=%~dp0closure-report.out"
>>"%LOG%" echo %DATE% %TIME%
"%~dp0closure-report.exe" "%LIST%" "%PAGE%" >"%OUT%" 2>&1
set "STATUS=%ERRORLEVEL%"
rem The program ends "Can't open input file: ..." and "Can't open output
rem file: ..." without a line break, so the next message follows on the
rem same line: each message gets a line of its own in the log.
for /f "usebackq delims=" %%L in ("%OUT%") do (
  set "LINE=%%L"
  call :log_messages
)
del "%OUT%" 2>nul
>>"%LOG%" echo exit status %STATUS%
exit /b %STATUS%

rem Appends LINE to the log, broken before every message but the first.
rem ("|" can't stand in a Windows path, so it marks the breaks.)
:log_messages
set "LINE=%LINE:Can't open output file: =|Can't open output file: %"
set "LINE=%LINE:Can't read input file: =|Can't read input file: %"
set "LINE=%LINE:Can't write output file: =|Can't write output file: %"
set "LINE=%LINE:Completed successfully.=|Completed successfully.%"
for /f "tokens=1-4 delims=|" %%a in ("%LINE%") do (
  if not "%%a"=="" >>"%LOG%" echo.%%a
  if not "%%b"=="" >>"%LOG%" echo.%%b
  if not "%%c"=="" >>"%LOG%" echo.%%c
  if not "%%d"=="" >>"%LOG%" echo.%%d
)
exit /b
