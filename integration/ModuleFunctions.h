// Small Win32 helpers shared by the integration object and its launcher.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace integration {

// The module's message boxes carry this title.
constexpr const char* kModuleMessageTitle = "Tw3FpInterface";

// A new BSTR of an ANSI text (system code page); a null text gives a null BSTR.
BSTR AnsiToBstr(const char* text);

// The system code page's exact form of a BSTR; false (ansi empty) when a character of it has
// none there: no look-alike, no "?" stands in for it.
bool BstrToAnsiExact(BSTR text, std::string& ansi);
// The same for count wide characters.
bool WideToAnsiExact(const wchar_t* text, int count, std::string& ansi);

// A message box with no owner, the module's title and an OK button.
void ShowModuleMessage(const char* text);

// The system's text for the calling thread's last error, through ShowModuleMessage; where the
// text names what it is about ("%1"), subject (the file, folder or program whose call failed)
// stands there.
void ShowLastSystemError(const std::string& subject);

// The system's text for an error code, with subject standing where the text names what it is
// about ("%1"); "Error N" where the system has none. Without a line break at its end.
std::string SystemErrorText(DWORD code, const std::string& subject);

// A string from the module's string table ("" when missing).
std::string LoadModuleString(UINT id);

}  // namespace integration
