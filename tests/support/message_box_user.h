// A user at the screen, in a thread of its own: waits for each message box that this process shows,
// notes its caption and text, and answers it with the button that the test's script chooses.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class MessageBoxUser {
public:
    // The script gets caption and text and returns the button to press (IDOK, IDCANCEL).
    using Script = std::function<int(const std::string& caption, const std::string& text)>;

    explicit MessageBoxUser(Script script = nullptr);
    ~MessageBoxUser();

    // "caption: text" of every message box seen, in order.
    std::vector<std::string> Seen();

private:
    void Run();
    Script script_;
    std::atomic<bool> stop_{false};
    std::vector<std::string> seen_;
    CRITICAL_SECTION lock_;
    std::thread thread_;
};
