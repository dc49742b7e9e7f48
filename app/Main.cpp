/*
 * Entry point that ignores its arguments and returns 0 at once.
 */
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
