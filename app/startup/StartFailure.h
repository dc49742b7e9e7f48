// Why a start of the program ended before its main window showed. Most of these ends tell the
// user in a message box; some cannot (memory ran out, a part of the main dialog did not come
// up), and a box tells nothing to a program that started this one. Each end is noted as one line
// in the file that BW_START_LOG names, when it is set (the end-to-end tests set it, and print it
// when the program ends before its window shows); nothing is written otherwise.
#pragma once

#include <windows.h>

#include <cstdio>

#include "util/FilePlatform.h"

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

// Appends "start ended early: <why> (<code>)" to the file BW_START_LOG names; answers whether the
// line was written (false, too, when the variable is not set).
inline bool NoteStartFailure(int reason)
{
    char path[MAX_PATH] = "";
    const DWORD length = ::GetEnvironmentVariableA("BW_START_LOG", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return false;
    const char* why = StartFailureText(static_cast<unsigned long>(reason));
    char line[160];
    const int size = std::snprintf(line, sizeof line, "start ended early: %s (%d)\r\n", why ? why : "unknown", reason);
    if (size <= 0 || size >= static_cast<int>(sizeof line))
        return false;
    // (Never through a link at the log's name: the layer's append refuses one.)
    return FileSystem::AppendToLog(path, line, static_cast<std::size_t>(size));
}
