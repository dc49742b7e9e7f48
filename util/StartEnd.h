// The exit codes with which a start of the program ends before its main window is of use, and
// their reasons in words. The program ends with one of these (never 0: a user's close ends
// with 0); the integration module reads them from the process it started, and so do the tests.
#pragma once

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

// The reason in words, for a log, a caller or a test's report; null for a code that is none of
// these.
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
