/* Resource identifiers of the stub's own texts, dialogs and controls; the package's are in package_format.h. */
#ifndef SETUP_IDS_H
#define SETUP_IDS_H

#include "package_format.h"

#define IDI_SETUP 2

#define IDD_WELCOME 10
#define IDD_REPLACE 11
#define IDD_FOLDER 12
#define IDD_PROGRESS 13
/* The uninstaller's question (resources/uninstall.rc). */
#define IDD_UNINSTALL 14

#define IDC_NOTICE_LIST 100
#define IDC_FOLDER_EDIT 101
#define IDC_PROGRESS_TEXT 102
#define IDC_BROWSE 104
#define IDC_WELCOME_TEXT 105
#define IDC_UNINSTALL_TEXT 106

#define ID_START_EXTRACTION 19999

#define IDS_SETUP 200
#define IDS_WELCOME 202
#define IDS_BROWSE_TITLE 203
#define IDS_WRITING 204
#define IDS_SETUP_FAILED 205
#define IDS_SETUP_CANCELLED 206
#define IDS_SETUP_DAMAGED 208
#define IDS_CANNOT_CREATE_FOLDER 209
#define IDS_CANNOT_WRITE 210
#define IDS_FILE_MISSING 211
#define IDS_CANNOT_LAUNCH 212
#define IDS_UNCLOSED_QUOTE 213
#define IDS_CANNOT_REGISTER 214
/* The uninstaller's own texts. It shares the ids above that the floors below it load
   (IDS_SETUP as its caption, IDS_SETUP_FAILED, IDS_SETUP_CANCELLED, IDS_SETUP_DAMAGED,
   IDS_UNCLOSED_QUOTE), each in its own words. */
#define IDS_UNINSTALL_QUESTION 215
#define IDS_CANNOT_REMOVE 216
#define IDS_CANNOT_UNREGISTER 217
#define IDS_PATH_TOO_LONG 218

// Every dialog: no system menu (so no close button), no default push button. In the Windows
// names: the resource scripts take their values from windows.h, the builder, which writes the
// welcome dialog itself, from builder/package_resources.cpp.
#define SETUP_DIALOG_STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SYSMODAL | DS_3DLOOK | DS_SETFONT | DS_MODALFRAME | DS_CENTER | DS_CONTEXTHELP
#define SETUP_BUTTON BS_PUSHBUTTON | BS_CENTER | WS_TABSTOP

#endif
