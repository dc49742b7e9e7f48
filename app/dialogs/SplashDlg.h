// CSplashDlg: the borderless window that shows the product picture, the version line and a
// progress bar while the program starts. The application shows it early in start-up and takes
// it down once the main window is up (or before a start that stops shows its box); the start
// pages advance it while they are built.
//
// It may run on a thread of its own, with its own message loop, so that making and showing
// the process's first window is not on the start's path: the steps are then posted to it, and
// Close waits for the thread to have taken the window down. Either way the window is a plain
// one, not a framework window (whose handle maps belong to the user-interface thread).
#pragma once

#include "bitmap/Dib.h"
#include "framework/win/Afxwin.h"

#include <atomic>
#include <string>
#include <thread>

class CSplashDlg {
public:
    CSplashDlg();
    ~CSplashDlg();  // closes the window (and ends its thread)
    CSplashDlg(const CSplashDlg&) = delete;
    CSplashDlg& operator=(const CSplashDlg&) = delete;

    // Loads the picture, makes the window centred on the screen with its progress bar, and
    // shows it, on the calling thread. False when the window cannot be made (start-up goes on
    // without it).
    BOOL Show();
    // Makes and shows the window on a thread of its own and returns at once. False when no
    // thread could be made: nothing was started, and Show on this thread is the way left.
    BOOL ShowOnThread();
    // Advances the progress bar by one of its steps (on the splash's own thread, when it has one,
    // without waiting for it), and, shown on this thread, brings the window forward.
    void Step();
    // Steps a splash window that may be absent (start-up goes on without one).
    static void Step(CSplashDlg* splash)
    {
        if (splash)
            splash->Step();
    }
    // Takes the window down; on its own thread, returns once the thread has ended. Safe to call
    // more than once.
    void Close();
    // After Close: whether the thread's window could not be made, with the system's error; told
    // once.
    bool TakeWindowFailure(DWORD* error);

    static const int kSteps = 11;  // the window managers take this many steps while they are built

    CString m_statusText;  // the version line, drawn under the picture's title (set before showing)

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetProgressBar() const { return m_progress; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Paint(HDC dc);
    void EraseBackground(HDC dc);
    void StepBar();
    void RunThread();

    CDib m_picture;
    HFONT m_font;
    HBRUSH m_nullBrush;
    int m_width;
    int m_height;
    HWND m_hWnd;
    HWND m_progress;
    std::string m_text;  // the version line, the thread's own copy

    // The splash's own thread, when it has one.
    std::thread m_thread;
    HANDLE m_threadEnded;
    std::atomic<DWORD> m_threadId;     // set once the thread's message queue exists
    std::atomic<int> m_stepsAsked;     // steps the start has asked for
    std::atomic<bool> m_closing;       // the start wants the window gone
    int m_stepsTaken;                  // steps shown, the thread's own count
    bool m_failed;
    DWORD m_failure;
};
