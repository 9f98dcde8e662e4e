// Identifiers that belong to the framework: its string, its standard commands and its view's
// child id. Plain #defines, so the resource script can include this file too.
#pragma once

#define AFX_IDS_APP_TITLE 0xE000   // 57344: string with the application's name

#define ID_FILE_NEW 0xE100    // 57600
#define ID_FILE_OPEN 0xE101   // 57601
#define ID_FILE_SAVE 0xE103
#define ID_FILE_MRU_FILE1 0xE110
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_CUT 0xE123
#define ID_EDIT_PASTE 0xE125
#define ID_EDIT_UNDO 0xE12B
#define ID_APP_EXIT 0xE141
#define ID_NEXT_PANE 0xE150
#define ID_PREV_PANE 0xE151

#define AFX_IDW_PANE_FIRST 0xE900   // child id of the frame's view
