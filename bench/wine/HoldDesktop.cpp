// Holds a Wine session up for time-start's warm mode: a window program whose one window is never
// shown. Its window keeps the desktop's own process (started for the first window of a session)
// running, and the process keeps the wineserver and Wine's services up, so that each timed start
// finds the session as a user's program finds a running system. It runs until it is killed.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "HoldDesktop";
  RegisterClassA(&windowClass);
  // Not WS_VISIBLE: nothing of it shows on the display.
  CreateWindowA("HoldDesktop", "Hold desktop", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0)
    DispatchMessageA(&message);
  return 0;
}
