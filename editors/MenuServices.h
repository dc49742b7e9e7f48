// What the two application-wide popup menus (the graphic menu and the style-properties menu)
// need of the application beyond the panels' services: which page is shown, where an exported
// graphic goes and the project it is kept in. The base class answers as a program without
// pages or projects would; the application installs its own at start-up (SetMenuServices),
// tests a small fake.
#pragma once

#include "framework/core/Afx.h"

class COptions;
class CPropertiesMenu;
class CTime;

class CMenuServices {
public:
    virtual ~CMenuServices() = default;

    // The main window shows a page with a graphic to edit (undo and create style apply to it).
    virtual bool IsEditablePageActive() { return false; }
    // The next free file the current graphic is exported to (an animated GIF name when it has
    // several states); empty when there is no graphic.
    virtual CString GetNextExportPath() { return CString(); }
    // The current project's folder (created when missing); empty without a graphic.
    virtual CString MakeProjectFolderPath() { return CString(); }
    // Dates a file written for the graphic; a photo's own files keep their dates.
    virtual bool SetFileTimeUnlessThumbnail(const CString& path, const CTime& time) { return false; }
    // Enters a graphic saved into a project (style file and thumbnail named thumbnailBase plus
    // their extensions) in the project's type file and shows it in the galleries; false when
    // the type file could not be written.
    virtual bool AddToProjectTypeFile(COptions& record, const CString& thumbnailBase) { return false; }
    // Tells the user that a file of a save could not be written, and why when a write said so.
    virtual void ReportFailedWrite(const CString& path) {}
    // The style-properties menu of the editing pages (its style file is what the panels copy
    // from); null without one.
    virtual CPropertiesMenu* GetPropertiesMenu() { return nullptr; }
    // The style file the style-properties menu lists (empty: none chosen yet).
    virtual CString GetPropertiesStyleFile() { return CString(); }
};

// The installed services; never null.
CMenuServices& GetMenuServices();
// Installs services (not owned); null puts the base-class instance back.
void SetMenuServices(CMenuServices* services);
