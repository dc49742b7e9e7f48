// Why a start of the program ended before its main window showed. Most of these ends tell the
// user in a message box; some cannot (no window can be made, memory ran out), and a box tells
// nothing to a program or script that started this one. So every end is noted: the process ends
// with its code (never 0), and one line says why on the standard error and in the start log
// (app/services/StartLog.h: the file BW_START_LOG names, else start.log in the user's profile).
#pragma once

#include <windows.h>

#include <string>

#include "app/services/StartLog.h"
#include "framework/win/WinApp.h"

enum StartFailure {
    kStartNoResources = 101,       // the program root's resources were not found
    kStartOutOfMemory = 102,       // memory ran out before the main dialog was made
    kStartImageNotEditable = 103,  // the picture the command line names cannot be written
    kStartComponents = 104,        // an outside component could not be checked or registered
    kStartOle = 105,               // OLE did not initialise
    kStartNoMainDialog = 106,      // the main dialog's window was not made
    kStartRendererMissing = 107,   // the document renderer is registered but cannot be made
    kStartNoExporter = 108,        // the image exporter is missing
    kStartNoImporter = 109,        // the image importer is missing (found once the window shows)
    kStartDialogServices = 110,    // the main dialog's services or options were not made
    kStartOperations = 111,        // the template engine's handlers did not initialise
    kStartPages = 112,             // the start page or the editing pages were not made
    kStartPageFilesMissing = 113,  // too many of the pages' files are missing
};

// The reason in words, for a log or a test's report; null for a code that is none of these.
inline const char* StartFailureText(unsigned long code)
{
    switch (code) {
    case kStartNoResources: return "the program root's resources were not found";
    case kStartOutOfMemory: return "memory ran out before the main dialog was made";
    case kStartImageNotEditable: return "the picture the command line names cannot be written";
    case kStartComponents: return "an outside component could not be checked or registered";
    case kStartOle: return "OLE did not initialise";
    case kStartNoMainDialog: return "the main dialog's window was not made";
    case kStartRendererMissing: return "the document renderer cannot be made";
    case kStartNoExporter: return "the image exporter is missing";
    case kStartNoImporter: return "the image importer is missing";
    case kStartDialogServices: return "the main dialog's services or options were not made";
    case kStartOperations: return "the template engine's handlers did not initialise";
    case kStartPages: return "the start page or the editing pages were not made";
    case kStartPageFilesMissing: return "too many of the pages' files are missing";
    default: return nullptr;
    }
}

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
