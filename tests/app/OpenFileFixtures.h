// Fixtures of the opening steps: a temporary folder of files, style-file texts and a host
// that records what the main dialog would have been asked to do.
#pragma once

#include "app/shell/OpenFiles.h"
#include "document/Options.h"
#include "panels/PanelMessage.h"

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

// A folder of its own under the system temporary folder, emptied and removed at the end.
class FixtureFolder {
public:
    // The folder is cleared first because a run that was broken off leaves its files behind. Two
    // fixtures alive at once need different names, or one would empty the other's folder.
    explicit FixtureFolder(const char* name)
    {
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof temp, temp);
        // GetTempPath ends its answer with a backslash, so the name follows directly, and the
        // closing backslash lets Path join by plain addition.
        m_path = std::string(temp) + name + "\\";
        Clear();
        ::CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~FixtureFolder() { Clear(); }

    std::string Path(const std::string& name = "") const { return m_path + name; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        // One folder level is made when missing: "bars\\Home_off.qtw" is cut to "bars\\". Without
        // a backslash npos + 1 wraps to 0, and the call names the fixture folder itself, which
        // already exists.
        const std::string path = Path(name);
        ::CreateDirectoryA(Path(name.substr(0, name.rfind('\\') + 1)).c_str(), nullptr);
        // Binary mode keeps the line ends as given. The stream is a temporary, closed at the end
        // of the statement, so the file can be opened by others on return.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // A missing file reads as an empty text, so Exists is needed to tell the two apart.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // True for folders as well as files.
    bool Exists(const std::string& name) const { return ::GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
    void Clear() const
    {
        // Two levels are enough for these fixtures.
        WIN32_FIND_DATAA found;
        HANDLE find = ::FindFirstFileA((m_path + "*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                // In a do loop, continue goes to the condition, so the search still moves on.
                if (name == "." || name == "..")
                    continue;
                // Attributes are reset because Windows does not delete a read-only file, and one
                // test makes such a file.
                const std::string path = m_path + name;
                ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    WIN32_FIND_DATAA inner;
                    // This search must be closed before the folder is removed, since an open one
                    // keeps the folder in use.
                    HANDLE innerFind = ::FindFirstFileA((path + "\\*").c_str(), &inner);
                    if (innerFind != INVALID_HANDLE_VALUE) {
                        do {
                            const std::string innerPath = path + "\\" + inner.cFileName;
                            ::SetFileAttributesA(innerPath.c_str(), FILE_ATTRIBUTE_NORMAL);
                            ::DeleteFileA(innerPath.c_str());
                        } while (::FindNextFileA(innerFind, &inner));
                        ::FindClose(innerFind);
                    }
                    ::RemoveDirectoryA(path.c_str());
                } else {
                    ::DeleteFileA(path.c_str());
                }
            } while (::FindNextFileA(find, &found));
            ::FindClose(find);
        }
        ::RemoveDirectoryA(m_path.c_str());
    }

    std::string m_path;
};

// The header stands on the first line, by which a style file is recognised. Text added by a caller
// starts on a line of its own.
inline std::string StyleText(int graphicType, const char* html = "")
{
    std::string text = "Barwright\r\nVersion : 1.2\r\nGraphicType : " + std::to_string(graphicType) + "\r\n";
    // Without a value the whole HTML line is left out, as its presence alone turns a style file
    // into a bar.
    if (*html)
        text += std::string("HTML : ") + html + "\r\n";
    return text;
}

// The main dialog's side of opening, recorded.
class CRecordingHost : public COpenFileHost {
public:
    COptions* GetOptions() override { return &m_record; }
    bool HasTopLevelManager() override { return m_haveManager; }
    bool IsMainManagerActive() override { return m_mainActive; }
    bool HasOperationsManager() override { return true; }
    CString GetTempFolderPath() override { return m_tempFolder; }
    // Gives the preset answer whatever the path; by default it is empty, meaning no match.
    CString FindStyleFileFor(const CString& path) override { return m_match; }
    void ApplyTemplateFile(const CString& path) override { m_log.push_back("apply " + std::string(path)); }
    void OpenDocument(const CString& path, int a, int b) override
    {
        m_log.push_back("open " + std::string(path) + " " + std::to_string(a) + std::to_string(b));
    }
    void RefuseStyleFile(const CString& path, const CString& why) override
    {
        m_log.push_back("refused " + std::string(path) + ": " + std::string(why));
    }
    void SendCommand(const CString& command) override { m_log.push_back(std::string(command)); }
    void SendMessage(CPanelMessage* message) override
    {
        // The kind comes first and two message types add their values, as in "kind 7 key 114,0" or
        // "kind 22 page 1,0". The message is read during the call and not kept.
        std::string text = "kind " + std::to_string(message->GetKind());
        if (auto* key = dynamic_cast<CKeyMessage*>(message))
            text += " key " + std::to_string(key->m_key) + "," + std::to_string(key->m_modifier);
        if (auto* page = dynamic_cast<CPageStateMessage*>(message))
            text += " page " + std::to_string(page->m_page) + "," + std::to_string(page->m_enable);
        m_log.push_back(text);
    }

    COptions m_record;
    bool m_haveManager = true;
    bool m_mainActive = false;
    CString m_tempFolder;
    CString m_match;
    // One log for all the calls, so a comparison checks their order as well as their content.
    std::vector<std::string> m_log;
};

