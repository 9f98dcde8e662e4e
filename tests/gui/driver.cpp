// The user-simulating driver of the GUI tests: a Win32 console program that looks at and works
// the windows of another program on the same desktop, one subcommand per run. It prints UTF-8,
// one JSON object per line, and never waits longer than its timeout: every message to another
// process goes through SendMessageTimeout.
//
//   driver windows                        visible top-level windows of other processes (window
//                                         and client rectangles on the screen), dialogs (#32770)
//                                         with every control (rectangles in client coordinates)
//   driver wait TITLE [MS]                until a visible window titled TITLE exists (prints it)
//   driver wait-gone HWND [MS]            until that window is gone or hidden
//   driver click HWND ID                  the button's click notification to the dialog
//   driver settext HWND ID TEXT           sets an edit's text (WM_SETTEXT)
//   driver select HWND ID INDEX [dblclk]  selects a list box entry and sends LBN_SELCHANGE
//                                         (and LBN_DBLCLK) as the dialog would get them
//   driver key HWND esc|enter|tab         a key press into the focused control of that window
//   driver close HWND                     WM_CLOSE
//   driver redraw HWND                    the whole window (and its children) to be painted anew,
//                                         as when another window uncovers it
//   driver extent FACE POINTS TEXT        width and height of one line of TEXT in that font at the
//                                         screen's DPI (what a control needs to show it whole)
//   driver template EXE ID                the dialog template ID of EXE's resources, as stored
//   driver resources EXE                  strings 128 and 57344, icon, menu, accelerators 128
//
// Exit code 0: done; 1: bad use or the window/control is not there; 2: timeout.
#include <windows.h>

#include <psapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const UINT kSendTimeout = 3000;   // ms for one message to another process

// ---- output -----------------------------------------------------------------------------------

std::string Utf8(const std::wstring& w)
{
    if (w.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

std::string Json(const std::wstring& w)
{
    std::string in = Utf8(w), out = "\"";
    for (unsigned char c : in) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Num(long long v) { return std::to_string(v); }

void Print(const std::string& line)
{
    std::string text = line + "\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int Fail(const std::string& message)
{
    Print("{\"error\": " + Json(std::wstring(message.begin(), message.end())) + "}");
    return 1;
}

// ---- reading windows --------------------------------------------------------------------------

std::wstring ClassOf(HWND h)
{
    wchar_t buf[256] = L"";
    GetClassNameW(h, buf, 256);
    return buf;
}

// The text of a window of another process: WM_GETTEXT, which works for edits too.
std::wstring TextOf(HWND h)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &length))
        return std::wstring();
    std::vector<wchar_t> buf(length + 2, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(h, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, kSendTimeout,
                        &got);
    return std::wstring(buf.data());
}

std::wstring ExeOf(HWND h)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return std::wstring();
    wchar_t buf[MAX_PATH] = L"";
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, buf, &size))
        GetModuleFileNameExW(process, nullptr, buf, MAX_PATH);
    CloseHandle(process);
    return buf;
}

std::string RectJson(const RECT& r)
{
    return "[" + Num(r.left) + ", " + Num(r.top) + ", " + Num(r.right) + ", " + Num(r.bottom) + "]";
}

std::string ListBoxJson(HWND list)
{
    DWORD_PTR count = 0, sel = 0;
    SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &count);
    SendMessageTimeoutW(list, LB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &sel);
    std::string items = "[";
    for (int i = 0; i < static_cast<int>(count); ++i) {
        DWORD_PTR length = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, kSendTimeout, &length);
        std::vector<wchar_t> buf(length + 2, L'\0');
        DWORD_PTR got = 0;
        SendMessageTimeoutW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, kSendTimeout,
                            &got);
        items += (i ? ", " : "") + Json(buf.data());
    }
    return ", \"items\": " + items + "], \"sel\": " + Num(static_cast<int>(sel));
}

std::string ControlJson(HWND dialog, HWND c)
{
    RECT r;
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    std::wstring cls = ClassOf(c);
    std::string json = "{\"hwnd\": " + Num(reinterpret_cast<LONG_PTR>(c)) +
        ", \"id\": " + Num(GetDlgCtrlID(c) & 0xFFFF) + ", \"class\": " + Json(cls) + ", \"text\": " + Json(TextOf(c)) +
        ", \"style\": " + Num(static_cast<DWORD>(GetWindowLongW(c, GWL_STYLE))) +
        ", \"exstyle\": " + Num(static_cast<DWORD>(GetWindowLongW(c, GWL_EXSTYLE))) +
        ", \"visible\": " + (IsWindowVisible(c) ? "true" : "false") +
        ", \"enabled\": " + (IsWindowEnabled(c) ? "true" : "false") + ", \"rect\": " + RectJson(r);
    if (lstrcmpiW(cls.c_str(), L"ListBox") == 0)
        json += ListBoxJson(c);
    return json + "}";
}

std::string WindowJson(HWND h)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    RECT r, client;
    GetWindowRect(h, &r);
    GetClientRect(h, &client);
    MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
    std::wstring cls = ClassOf(h);
    std::string json = "{\"hwnd\": " + Num(reinterpret_cast<LONG_PTR>(h)) + ", \"pid\": " + Num(pid) +
        ", \"exe\": " + Json(ExeOf(h)) + ", \"class\": " + Json(cls) + ", \"title\": " + Json(TextOf(h)) +
        ", \"style\": " + Num(static_cast<DWORD>(GetWindowLongW(h, GWL_STYLE))) +
        ", \"exstyle\": " + Num(static_cast<DWORD>(GetWindowLongW(h, GWL_EXSTYLE))) +
        ", \"menu\": " + (GetMenu(h) ? "true" : "false") + ", \"enabled\": " + (IsWindowEnabled(h) ? "true" : "false") +
        ", \"zoomed\": " + (IsZoomed(h) ? "true" : "false") +
        ", \"owner\": " + Num(reinterpret_cast<LONG_PTR>(GetWindow(h, GW_OWNER))) + ", \"rect\": " + RectJson(r) +
        ", \"client\": " + RectJson(client);
    if (GetWindow(h, GW_CHILD)) {   // pages, message boxes and the progress windows
        json += ", \"controls\": [";
        bool first = true;
        for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            json += (first ? "" : ", ") + ControlJson(h, c);
            first = false;
        }
        json += "]";
    }
    return json + "}";
}

BOOL CALLBACK CollectOtherWindow(HWND h, LPARAM p)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != GetCurrentProcessId() && IsWindowVisible(h))
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
}

// Visible top-level windows of other processes, topmost first.
std::vector<HWND> OtherWindows()
{
    std::vector<HWND> found;
    EnumWindows(&CollectOtherWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND ParseHwnd(const std::wstring& s)
{
    return reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::wcstoll(s.c_str(), nullptr, 10)));
}

// The control of a dialog (or 0 when the dialog or control is not there).
HWND ControlOf(HWND dialog, int id)
{
    if (!IsWindow(dialog))
        return nullptr;
    return GetDlgItem(dialog, id);
}

// ---- commands ---------------------------------------------------------------------------------

int CmdWindows()
{
    for (HWND h : OtherWindows())
        Print(WindowJson(h));
    return 0;
}

int CmdWait(const std::wstring& title, DWORD timeout)
{
    DWORD start = GetTickCount();
    for (;;) {
        for (HWND h : OtherWindows()) {
            if (TextOf(h) == title) {
                Print(WindowJson(h));
                return 0;
            }
        }
        if (GetTickCount() - start >= timeout)
            return 2;
        Sleep(100);
    }
}

int CmdWaitGone(HWND h, DWORD timeout)
{
    DWORD start = GetTickCount();
    while (IsWindow(h) && IsWindowVisible(h)) {
        if (GetTickCount() - start >= timeout)
            return 2;
        Sleep(100);
    }
    return 0;
}

int CmdClick(HWND dialog, int id)
{
    HWND button = ControlOf(dialog, id);
    if (!button)
        return Fail("no such control");
    if (!IsWindowEnabled(button) || !IsWindowVisible(button))
        return Fail("the button cannot be clicked");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return 0;
}

int CmdSetText(HWND dialog, int id, const std::wstring& text)
{
    HWND edit = ControlOf(dialog, id);
    if (!edit)
        return Fail("no such control");
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                             kSendTimeout, &result))
        return 2;
    return 0;
}

int CmdSelect(HWND dialog, int id, int index, bool dblclk)
{
    HWND list = ControlOf(dialog, id);
    if (!list)
        return Fail("no such control");
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(list, LB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, kSendTimeout, &result))
        return 2;
    if (static_cast<int>(result) == LB_ERR && index != -1)
        return Fail("no such entry");
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    if (dblclk)
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    return 0;
}

// A key press as the keyboard would give it: to the window that has the focus in the thread of
// that window (the dialog manager of a page then turns Esc into IDCANCEL, Enter into the default
// button).
int CmdKey(HWND h, const std::wstring& name)
{
    UINT vk = name == L"esc" ? VK_ESCAPE : name == L"enter" ? VK_RETURN : name == L"tab" ? VK_TAB : 0;
    if (!vk)
        return Fail("unknown key");
    if (!IsWindow(h))
        return Fail("no such window");
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = h;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(h, nullptr), &info) && info.hwndFocus &&
        (info.hwndFocus == h || IsChild(h, info.hwndFocus)))
        target = info.hwndFocus;
    UINT scan = MapVirtualKeyW(vk, 0);
    PostMessageW(target, WM_KEYDOWN, vk, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, vk, 1 | (scan << 16) | 0xC0000000u);
    return 0;
}

// ---- resources of an exe ----------------------------------------------------------------------

struct Reader {
    const BYTE* p;
    const BYTE* end;
    bool ok = true;
    WORD Word()
    {
        if (p + 2 > end) {
            ok = false;
            return 0;
        }
        WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
        p += 2;
        return v;
    }
    DWORD Dword()
    {
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    // A name or ordinal field: 0 (none), 0xFFFF + ordinal, or a NUL-terminated string.
    std::string SzOrOrd()
    {
        WORD first = Word();
        if (first == 0xFFFF)
            return Num(Word());
        std::wstring s;
        for (WORD c = first; c != 0 && ok; c = Word())
            s += static_cast<wchar_t>(c);
        return Json(s);
    }
    void AlignDword(const BYTE* base)
    {
        while ((p - base) % 4)
            ++p;
    }
};

HMODULE LoadExe(const std::wstring& path) { return LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE); }

int CmdExtent(const std::wstring& face, int points, const std::wstring& text)
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             face.c_str());
    HGDIOBJ old = SelectObject(screen, font);
    SIZE extent{};
    GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    Print("{\"dpi\": " + Num(dpi) + ", \"cx\": " + Num(extent.cx) + ", \"cy\": " + Num(extent.cy) + "}");
    return 0;
}

int CmdTemplate(const std::wstring& exe, int id)
{
    HMODULE module = LoadExe(exe);
    if (!module)
        return Fail("cannot load the exe");
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));   // RT_DIALOG
    if (!res)
        return Fail("no such dialog");
    const BYTE* base = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    Reader r{base, base + SizeofResource(module, res)};
    DWORD style = r.Dword();
    DWORD exstyle = r.Dword();
    if (HIWORD(style) == 0xFFFF)
        return Fail("DIALOGEX templates are not read");
    int count = r.Word();
    int x = static_cast<short>(r.Word()), y = static_cast<short>(r.Word());
    int cx = static_cast<short>(r.Word()), cy = static_cast<short>(r.Word());
    std::string menu = r.SzOrOrd();
    std::string cls = r.SzOrOrd();
    std::string caption = r.SzOrOrd();
    std::string font = "null";
    if (style & DS_SETFONT) {
        int size = r.Word();
        font = "{\"size\": " + Num(size) + ", \"name\": " + r.SzOrOrd() + "}";
    }
    std::string json = "{\"style\": " + Num(style) + ", \"exstyle\": " + Num(exstyle) + ", \"rect\": [" + Num(x) +
        ", " + Num(y) + ", " + Num(cx) + ", " + Num(cy) + "], \"menu\": " + menu + ", \"class\": " + cls +
        ", \"caption\": " + caption + ", \"font\": " + font + ", \"controls\": [";
    for (int i = 0; i < count && r.ok; ++i) {
        r.AlignDword(base);
        DWORD cstyle = r.Dword();
        DWORD cexstyle = r.Dword();
        int x0 = static_cast<short>(r.Word()), y0 = static_cast<short>(r.Word());
        int w = static_cast<short>(r.Word()), h = static_cast<short>(r.Word());
        int cid = r.Word();
        std::string ccls = r.SzOrOrd();
        std::string text = r.SzOrOrd();
        WORD extra = r.Word();
        r.p += extra;
        json += std::string(i ? ", " : "") + "{\"id\": " + Num(cid) + ", \"class\": " + ccls + ", \"text\": " + text +
            ", \"style\": " + Num(cstyle) + ", \"exstyle\": " + Num(cexstyle) + ", \"rect\": [" + Num(x0) + ", " +
            Num(y0) + ", " + Num(w) + ", " + Num(h) + "]}";
    }
    if (!r.ok)
        return Fail("the template is cut short");
    Print(json + "]}");
    return 0;
}

int CmdResources(const std::wstring& exe)
{
    HMODULE module = LoadExe(exe);
    if (!module)
        return Fail("cannot load the exe");
    auto str = [&](UINT id) {
        const wchar_t* p = nullptr;
        int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&p), 0);
        return Json(n > 0 ? std::wstring(p, static_cast<size_t>(n)) : std::wstring());
    };
    std::string json = "{\"string128\": " + str(128) + ", \"string57344\": " + str(57344);
    json += std::string(", \"icon\": ") +
        (FindResourceW(module, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(14)) ? "true" : "false");
    json += std::string(", \"menu\": ") +
        (FindResourceW(module, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(4)) ? "true" : "false");
    json += ", \"accelerators\": [";
    HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(128), MAKEINTRESOURCEW(9));   // RT_ACCELERATOR
    if (res) {
        // Stored entries: fVirt (WORD), key (WORD), cmd (WORD), padding (WORD); 0x80 ends.
        const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
        DWORD size = SizeofResource(module, res);
        for (DWORD off = 0; off + 8 <= size; off += 8) {
            WORD flags = static_cast<WORD>(p[off] | (p[off + 1] << 8));
            WORD key = static_cast<WORD>(p[off + 2] | (p[off + 3] << 8));
            WORD cmd = static_cast<WORD>(p[off + 4] | (p[off + 5] << 8));
            json += std::string(off ? ", " : "") + "{\"flags\": " + Num(flags & 0x7F) + ", \"key\": " + Num(key) +
                ", \"cmd\": " + Num(cmd) + "}";
            if (flags & 0x80)
                break;
        }
    }
    Print(json + "]}");
    return 0;
}

}   // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> a(argv, argv + argc);
    auto arg = [&](size_t i) { return i < a.size() ? a[i] : std::wstring(); };
    auto ms = [&](size_t i) { return i < a.size() ? static_cast<DWORD>(_wtoi(a[i].c_str())) : 10000u; };
    std::wstring cmd = arg(1);

    if (cmd == L"windows")
        return CmdWindows();
    if (cmd == L"wait" && a.size() >= 3)
        return CmdWait(a[2], ms(3));
    if (cmd == L"wait-gone" && a.size() >= 3)
        return CmdWaitGone(ParseHwnd(a[2]), ms(3));
    if (cmd == L"click" && a.size() == 4)
        return CmdClick(ParseHwnd(a[2]), _wtoi(a[3].c_str()));
    if (cmd == L"settext" && a.size() == 5)
        return CmdSetText(ParseHwnd(a[2]), _wtoi(a[3].c_str()), a[4]);
    if (cmd == L"select" && (a.size() == 5 || a.size() == 6))
        return CmdSelect(ParseHwnd(a[2]), _wtoi(a[3].c_str()), _wtoi(a[4].c_str()), arg(5) == L"dblclk");
    if (cmd == L"key" && a.size() == 4)
        return CmdKey(ParseHwnd(a[2]), a[3]);
    if (cmd == L"close" && a.size() == 3) {
        HWND h = ParseHwnd(a[2]);
        if (!IsWindow(h))
            return Fail("no such window");
        PostMessageW(h, WM_CLOSE, 0, 0);
        return 0;
    }
    if (cmd == L"redraw" && a.size() == 3) {
        HWND h = ParseHwnd(a[2]);
        if (!IsWindow(h))
            return Fail("no such window");
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return 0;
    }
    if (cmd == L"extent" && a.size() == 5)
        return CmdExtent(a[2], _wtoi(a[3].c_str()), a[4]);
    if (cmd == L"template" && a.size() == 4)
        return CmdTemplate(a[2], _wtoi(a[3].c_str()));
    if (cmd == L"resources" && a.size() == 3)
        return CmdResources(a[2]);
    return Fail("usage: driver windows | wait TITLE [MS] | wait-gone HWND [MS] | click HWND ID | "
                "settext HWND ID TEXT | select HWND ID INDEX [dblclk] | key HWND esc|enter|tab | "
                "close HWND | redraw HWND | extent FACE POINTS TEXT | template EXE ID | resources EXE");
}
