// Resource and command identifiers of the program (the framework's own are in framework/ids.h).
#pragma once

// Document resources: template string, icon, menu, accelerators.
#define IDR_MAINFRAME 128

// Wizard pages (dialog templates).
#define IDD_TARGET_FOLDER 130
#define IDD_NOTICE 132
#define IDD_CONFIRM 133

// Controls of the pages. Every page: 1006 carries its text, 1007 is the black frame that its
// picture is painted into.
#define IDC_DRIVE_LIST 1002
#define IDC_FOLDER_LIST 1003
#define IDC_FOLDER 1005
#define IDC_PAGE_TEXT 1006
#define IDC_PAGE_PICTURE 1007
#define IDC_BACK 1008   // also the target folder page's result "back"
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// Commands of the wizard (posted as WM_COMMAND, id in the low word, no control).
#define ID_WIZARD_NOTICE 101    // to the view: show the notice page
#define ID_WIZARD_TARGET 102    // to the view: show the target folder page
#define ID_WIZARD_CONFIRM 103   // to the view: show the confirmation page
#define ID_FRAME_TITLE 104      // to the frame: title from plan line 1
#define ID_UNATTENDED_RUN 105   // to the view: the update without pages (/SILENT, /VERYSILENT)

// The program's version, in its version resource and in the update log.
#define TOVRIN_VERSION_NUMBERS 1, 1, 0, 0
#define TOVRIN_VERSION_TEXT "1.1.0"
