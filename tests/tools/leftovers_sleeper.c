/* A test program that never ends, for tests/tools/leftovers-check: it starts a copy of itself,
   which Wine starts detached from it as every program it starts, and waits for that copy; the
   copy leaves a file "started" beside the program and sleeps. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    char self[MAX_PATH], line[2 * MAX_PATH];
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    if (!GetModuleFileNameA(NULL, self, sizeof self))
        return 2;
    if (argc > 1) {
        char *slash = strrchr(self, '\\');
        if (slash)
            strcpy(slash + 1, "started");
        CloseHandle(CreateFileA(self, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
        Sleep(INFINITE);
    }
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    snprintf(line, sizeof line, "\"%s\" copy", self);
    if (!CreateProcessA(self, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
        return 3;
    printf("leftovers_sleeper: started its copy\n");
    fflush(stdout);
    WaitForSingleObject(process.hProcess, INFINITE);
    return 0;
}
