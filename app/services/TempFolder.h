// This instance's temporary folder. The first running instance (number 0) uses the shared
// folder, which survives exits; any other (a further instance, or one that could not tell) a
// folder of its run's own below it, named by the run's random identifier, from which it removes
// at exit only the files it wrote there.
#pragma once

#include "framework/core/Afx.h"

class CTempFolder {
public:
    CTempFolder() : m_number(-1) {}
    virtual ~CTempFolder();

    // Ends with a backslash; not created here.
    CString GetPath() const;

    // -1 until start-up sets it (a folder of the run's own, as for a further instance): 0 the
    // first instance, 1 a further one.
    int m_number;
};

// The working copy's file name in the temporary folder for a graphic type: "~ast<type>.qtw", a
// navigation bar's first state file "~ast7_off.qtw"; without the extension "~ast<type>".
CString GetTempStyleFileName(int graphicType, bool withExtension);

// "User.qtw" in this instance's temporary folder: the style file "Create style" writes the
// current graphic to, so that two running instances never list each other's.
CString GetUserStyleFilePath();
