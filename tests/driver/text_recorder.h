// What the driver and text_recorder.dll, the hook that records what the progress dialog shows, agree on.
#ifndef TESTS_DRIVER_TEXT_RECORDER_H
#define TESTS_DRIVER_TEXT_RECORDER_H

// The variable that names the file a process records into. The system puts a global hook into
// every process with windows; one without this variable records nothing, so only the
// installers the test started with the recorder set write.
#define TEXT_RECORD_VARIABLE L"E2E_TEXT_RECORD"
// The hook procedure the DLL exports (WH_CALLWNDPROCRET).
#define TEXT_RECORD_HOOK "RecordProgressText"
// The lines recorded when a dialog with a progress line opens (WM_INITDIALOG) and goes
// (WM_DESTROY); no text of the installer's is in brackets.
#define TEXT_RECORD_OPENED "[progress dialog opened]"
#define TEXT_RECORD_CLOSED "[progress dialog closed]"

#endif
