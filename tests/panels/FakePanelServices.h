// A recording stand-in for the application behind the panels: the main window, the window
// managers, the cursor service, message boxes, the current graphic, projects and the command
// line are plain fields a test sets; what the panels hand over is kept in lists.
#pragma once

#include "panels/PanelMessage.h"
#include "panels/PanelServices.h"

#include <string>
#include <vector>

// Constructing the object installs it as the panel services and destroying it leaves none
// installed, so it has to outlive the panel code that uses them. Keep one alive at a time: a
// second replaces the first, and the end of either one clears the registration.
class CFakePanelServices : public CPanelServices {
public:
    CFakePanelServices() { SetPanelServices(this); }
    ~CFakePanelServices() override { SetPanelServices(nullptr); }

    // One message flattened to plain values. What first and second mean depends on the kind of
    // message, and fields that do not apply stay 0 or empty.
    struct Sent {
        int kind;
        int first;   // key or enable
        int second;  // modifier or page
        std::string text;
    };

    CWnd* GetMainWindow() override { return mainWindow; }
    // TRUE reports the key as handled. Only wParam is kept, so a test sees which key arrived but
    // not which window message carried it.
    BOOL MainPreTranslateMessage(MSG* msg) override
    {
        mainKeys.push_back(static_cast<int>(msg->wParam));
        return TRUE;
    }
    void SetShiftHeld(bool held) override { shiftHeld = held; }
    void SetControlHeld(bool held) override { controlHeld = held; }
    bool IsControlHeld() override { return controlHeld; }

    // Shares the messages list with HandleManagerMessage, so a test can check the order across
    // both routes but not which route a message took.
    bool SendMessageToManagers(CPanelMessage* message, int) override
    {
        Record(message);
        return true;
    }
    bool HasTopLevelManager() override { return topLevelManager; }
    int HandleManagerMessage(CPanelMessage* message) override
    {
        Record(message);
        return 1;
    }
    int HandleManagerCommand(const CString& command) override
    {
        // Direct commands and those from SendCommand land in one list, in the order of the calls.
        commands.push_back(static_cast<const char*>(command));
        return 1;
    }
    void SendCommand(const CString& command) override { commands.push_back(static_cast<const char*>(command)); }

    bool HasCursorService() override { return cursorService; }
    void SetCaptureCursor(int cursorId, CWnd*) override { capturedCursor = cursorId; }
    // Resets the field to 0, so a test reads 0 as no cursor captured.
    void ReleaseCaptureCursor(int) override { capturedCursor = 0; }

    bool HasTimerService() override { return timerService; }
    UINT AllocTimer(CWnd*, UINT elapse) override
    {
        // The period is noted even when nextTimer is 0 and the request fails. Each call returns
        // the same id unless the test changes nextTimer in between.
        timerPeriods.push_back(elapse);
        return nextTimer;
    }
    void FreeTimer(CWnd*, UINT id) override { freedTimers.push_back(id); }

    CString GetTemplatesFolderPath() override { return templatesFolder; }
    // Only kind 6 has a folder here; other kinds yield an empty path.
    CString GetSpecialFolder(int kind) override { return kind == 6 ? desktopFolder : CString(); }
    CString GetSpecialFolderDisplayName(int) override { return "Desktop"; }
    CString GetRootPath() override { return rootPath; }
    bool AreTemplatesFromCD() override { return templatesFromCD; }
    CString GetCdPath() override { return cdPath; }
    void ClearTemplatesFromCD() override { templatesFromCD = false; }

    COptions* GetOptions() override { return options; }
    COperationsManager* GetOperationsManager() override { return operationsManager; }
    bool IsNavBarMode() override { return navBarMode; }
    CNavBar* GetNavBar() override { return navBar; }
    bool IsPhotoHandlerActive() override { return photoHandler; }

    // Answers are used up from the front, one for each box. With answers {IDYES, IDNO} the first
    // box returns IDYES, the second IDNO and a third IDCANCEL. The text id is recorded in every
    // case.
    int ShowMessageBox(CWnd*, UINT textId, UINT, UINT) override
    {
        boxes.push_back(textId);
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    UINT AskQuestion(UINT messageId, UINT, UINT) override
    {
        boxes.push_back(messageId);
        // Unlike the answers of ShowMessageBox this one is not used up, so repeated questions get
        // the same reply.
        return questionAnswer;
    }
    void ShowWarning(UINT messageId) override { boxes.push_back(messageId); }
    void ShowHelp(UINT context) override { helpContexts.push_back(context); }
    void InternalError(int line, const char* source) override
    {
        internalErrors.push_back(std::string(source) + ":" + std::to_string(line));
    }

    CString GetCurrentProject() override { return currentProject; }
    void SetCurrentProject(const CString& name) override { currentProject = name; }
    // The assignment replaces whatever the caller's vector held; nothing is appended.
    void ListProjects(std::vector<CString>& names) override { names = projects; }
    CString GetProjectsFolder() override { return projectsFolder; }
    void GetSelectedProjectGraphics(std::vector<CString>& files) override { files = selectedGraphics; }
    void ApplyChangesToProjectGraphics() override { ++appliedToProject; }

    bool IsHostedByEditor() override { return hosted; }
    // Follows the same flag as IsHostedByEditor, so a test cannot have one without the other.
    bool HasCommandLine() override { return hosted; }
    CString GetCommandLineFileTitle() override { return fileTitle; }
    CString GetExportFolderPath() override { return exportTarget; }

    // Copies what a test needs out of the message during the call, so the message may be destroyed
    // afterwards. It must not be null, since its kind is read first.
    void Record(CPanelMessage* message)
    {
        Sent sent = {message->GetKind(), 0, 0, {}};
        // The casts pick the fields by the real type of the message. One that matches none of the
        // three is still recorded, with its kind alone.
        if (auto* key = dynamic_cast<CKeyMessage*>(message)) {
            sent.first = key->m_key;
            sent.second = key->m_modifier;
        } else if (auto* page = dynamic_cast<CPageStateMessage*>(message)) {
            sent.first = page->m_enable;
            sent.second = page->m_page;
        } else if (auto* save = dynamic_cast<CSaveFileMessage*>(message)) {
            sent.text = static_cast<const char*>(save->m_file);
        }
        messages.push_back(sent);
    }

    // The pointers in this class are borrowed: nothing here deletes them, so the test keeps the
    // objects alive.
    CWnd* mainWindow = nullptr;
    bool shiftHeld = false, controlHeld = false;
    bool topLevelManager = true, cursorService = true;
    // Timers are not set: a test sends the panel its WM_TIMER. nextTimer 0: none is free.
    bool timerService = false;
    UINT nextTimer = 7;
    std::vector<UINT> timerPeriods, freedTimers;
    CNavBar* navBar = nullptr;
    int capturedCursor = 0;
    // The root path ends in a backslash and the two folders do not, which matters to code that
    // joins file names to them.
    CString templatesFolder = "C:\\Root\\TWTemplates", desktopFolder = "C:\\Users\\me\\Desktop", rootPath = "C:\\Root\\";
    bool templatesFromCD = false;
    CString cdPath;
    COptions* options = nullptr;
    COperationsManager* operationsManager = nullptr;
    bool navBarMode = false, photoHandler = false;
    // Replies for ShowMessageBox, to be filled before the panel opens its boxes.
    std::vector<int> answers;
    UINT questionAnswer = 0;
    CString currentProject = "Default";
    std::vector<CString> projects;
    CString projectsFolder;
    std::vector<CString> selectedGraphics;
    int appliedToProject = 0;
    bool hosted = false;
    CString fileTitle, exportTarget;

    std::vector<int> mainKeys;
    std::vector<Sent> messages;
    std::vector<std::string> commands;
    // Ids from message boxes, questions and warnings together, in the order shown.
    std::vector<UINT> boxes;
    std::vector<UINT> helpContexts;
    std::vector<std::string> internalErrors;
};
