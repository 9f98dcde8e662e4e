// Tovrin's small window class library: only what the program uses.
#pragma once
#include <windows.h>

class CObject {
public:
    virtual ~CObject() = default;
};

class CCmdTarget : public CObject {};

class CWnd : public CCmdTarget {
public:
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
};

class CView : public CWnd {};
