@echo off
rem Renews the closure report page once, for Windows Task Scheduler, and
rem appends the time, the program's messages and the exit status of the run
rem to %ProgramData%\closure-report\closure-report.log.
rem The package ships it as closure-report.cmd.sample, so that unpacking a
rem new version never replaces the edited wrapper: copy it once to
rem closure-report.cmd beside closure-report.exe, and set the two paths below.
rem
rem Once, in an administrator's command prompt: the log's folder, which the
rem task's account may write, and the task (one line each):
rem   mkdir "%ProgramData%\closure-report"
rem   icacls "%ProgramData%\closure-report" /grant "STATION\closure-report:(OI)(CI)M"
rem   schtasks /Create /TN "Closure report" /TR "C:\closure-report\closure-report.cmd" /SC MINUTE /MO 5 /RU STATION\closure-report /RP *
rem The task's "Last Run Result" is the exit status of the run (0x0, 0x2, 0x4,
rem 0x5; 0x1 when the log could not be opened, and then the program did not
rem run); Task Scheduler starts no new run while one is still going.
rem
rem The program's messages quote the closure list, which anyone who can
rem write the export controls: they go into the log by redirection only, so
rem that cmd never reads them as commands.
setlocal EnableExtensions DisableDelayedExpansion
set "LIST=D:\exports\closures.csv"
set "PAGE=C:\inetpub\wwwroot\closures.html"
rem A missing list keeps the last page on air and fails the run (status 5,
rem the reason in the log); "clear" makes it clear the page to "no closures"
rem instead, with status 0, as a run by hand does. Any other value keeps.
set "MISSING_LIST=keep"
set "OPTIONS=--missing-list=keep"
if /i "%MISSING_LIST%"=="clear" set "OPTIONS="

set "LOGDIR=%ProgramData%\closure-report"
set "LOG=%LOGDIR%\closure-report.log"
if not exist "%LOGDIR%\" mkdir "%LOGDIR%"
rem A log of 1 MiB or more becomes closure-report.old.log (replacing the one
rem before), so the two together never hold much more than 2 MiB.
if exist "%LOG%" for %%F in ("%LOG%") do if %%~zF GEQ 1048576 move /y "%LOG%" "%LOGDIR%\closure-report.old.log" >nul
>>"%LOG%" echo %DATE% %TIME%
rem %~dp0 is the full path of this file's folder: the program is started by
rem its full path and so finds its settings file beside itself.
"%~dp0closure-report.exe" %OPTIONS% "%LIST%" "%PAGE%" >>"%LOG%" 2>&1
set "STATUS=%ERRORLEVEL%"
rem When the list or the page could not be opened (status 5 or 4) the
rem program's messages end without a line break; the status goes on a line
rem of its own.
if "%STATUS%"=="4" >>"%LOG%" echo.
if "%STATUS%"=="5" >>"%LOG%" echo.
>>"%LOG%" echo exit status %STATUS%
exit /b %STATUS%
