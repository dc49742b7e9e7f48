#include "app/services/StartLog.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/FilePlatform.h"
#include "util/FileUtils.h"

CString StartLogPath()
{
    char named[MAX_PATH] = "";
    const DWORD length = ::GetEnvironmentVariableA("BW_START_LOG", named, sizeof named);
    if (length > 0 && length < sizeof named)
        return named;
    CString folder = CFileUtils::GetUserDataFolder();
    if (folder.IsEmpty()) {
        char temp[MAX_PATH] = "";
        const DWORD got = ::GetTempPathA(sizeof temp, temp);
        if (got == 0 || got >= sizeof temp)
            return CString();
        folder = temp;
    }
    return CFileUtils::WithBackslash(folder) + "start.log";
}

namespace {
// The whole text goes out, however the handle takes it; a program started without a standard
// error (the usual case of a windowed program) has nothing to write to.
void WriteStandardError(const std::string& text)
{
    HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE)
        return;
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!::WriteFile(error, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}
}  // namespace

bool WriteStartLogLine(const char* line)
{
    const std::string text = line ? line : "";
    const CString path = StartLogPath();
    const std::string entry = text + "\r\n";
    // (Never through a link at the log's name: the layer's append refuses one.)
    const bool logged = !path.IsEmpty() && FileSystem::AppendToLog(path, entry.data(), entry.size());
    std::string said = "Barwright: " + text;
    if (logged)
        said += std::string(" (noted in ") + path.GetString() + ")";
    else if (!path.IsEmpty())
        said += std::string(" (the start log ") + path.GetString() + " could not be written)";
    WriteStandardError(said + "\n");
    return logged;
}
