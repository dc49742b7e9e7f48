#include "integration/ModuleFunctions.h"

#include "integration/Tw3InterfaceApp.h"

#include <vector>

namespace integration {

BSTR AnsiToBstr(const char* text)
{
    if (!text)
        return nullptr;
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return SysAllocString(L"");
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length - 1));
    if (result)
        MultiByteToWideChar(CP_ACP, 0, text, -1, result, length);
    return result;
}

bool BstrToAnsiExact(BSTR text, std::string& ansi)
{
    return WideToAnsiExact(text, text ? static_cast<int>(SysStringLen(text)) : 0, ansi);
}

bool WideToAnsiExact(const wchar_t* text, int count, std::string& ansi)
{
    ansi.clear();
    if (count <= 0)
        return true;
    // A code page of more than one byte per character (UTF-8) carries every character; the
    // others are asked not to stand in a look-alike ("\u03A9mega" must not become "Omega",
    // another folder) and to say when a character had to be replaced.
    const UINT codePage = GetACP();
    const bool everyCharacter = codePage == CP_UTF8 || codePage == CP_UTF7;
    const DWORD flags = everyCharacter ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = everyCharacter ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(codePage, flags, text, count, nullptr, 0, nullptr, usedDefaultFlag);
    if (length <= 0 || usedDefault)
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(length));
    const int written =
        WideCharToMultiByte(codePage, flags, text, count, buffer.data(), length, nullptr, usedDefaultFlag);
    if (written != length || usedDefault)
        return false;
    ansi.assign(buffer.data(), static_cast<std::size_t>(written));
    return true;
}

void ShowModuleMessage(const char* text)
{
    MessageBoxA(nullptr, text, kModuleMessageTitle, MB_OK);
}

void ShowLastSystemError()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text),
                   0, nullptr);
    if (text) {
        ShowModuleMessage(text);
        LocalFree(text);
    } else {
        char fallback[64];
        wsprintfA(fallback, "Error %lu", code);
        ShowModuleMessage(fallback);
    }
}

std::string LoadModuleString(UINT id)
{
    char text[1024];
    const int length = LoadStringA(CTw3InterfaceApp::Instance(), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace integration
