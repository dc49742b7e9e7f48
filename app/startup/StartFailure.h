// Why a start of the program ended before its main window showed. Most of these ends tell the
// user in a message box; some cannot (no window can be made, memory ran out), and a box tells
// nothing to a program or script that started this one. So every end is noted: the process ends
// with its code (never 0), and one line says why on the standard error and in the start log
// (app/services/StartLog.h: the file BW_START_LOG names, else start.log in the user's profile).
#pragma once

#include <windows.h>

#include <string>

#include "app/services/StartLog.h"
#include "util/StartEnd.h"
#include "framework/win/WinApp.h"

// Notes why the start ends: the process's exit code (the first reason noted stays), and the line
// "start ended early: <why> (<code>)" on the standard error and in the start log; with a detail
// (the files that failed), "start ended early: <why>: <detail> (<code>)". Answers whether the log
// holds the line.
inline bool NoteStartFailure(int reason, const char* detail = nullptr)
{
    if (CWinApp* app = AfxGetApp())
        app->SetExitCode(reason);
    const char* why = StartFailureText(static_cast<unsigned long>(reason));
    std::string line = std::string("start ended early: ") + (why ? why : "unknown");
    if (detail && *detail)
        line += std::string(": ") + detail;
    line += " (" + std::to_string(reason) + ")";
    return WriteStartLogLine(line.c_str());
}
