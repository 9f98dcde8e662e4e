// Tovrin's small window class library: only what the program uses, with the names the
// program's design uses. Read it in this order:
//
//   wnd.h      run-time classes, message maps, CCmdTarget, CWnd, device contexts, CListBox
//   dialog.h   CDialog (modal pages from dialog templates) and DDX_Control
//   docview.h  CDocument, CView, CFrameWnd and the single-document template
//   app.h      CWinApp: start-up, profile settings, recent-file list, message loop, wait cursor
#pragma once
#include "framework/wnd.h"
#include "framework/dialog.h"
#include "framework/docview.h"
#include "framework/app.h"
