// The program keeps its texts in the system's 8-bit code page. A character typed or pasted into
// one of its fields that the code page lacks would reach the field as "?" and be saved so,
// without a word. The guard refuses such a character where it is typed or pasted, beeps and
// shows a short note at the field naming it; everything the code page holds goes through.
#pragma once

#include <windows.h>

// Whether the code page holds every character of the text exactly (no substitute, no
// "best fit" look-alike).
bool IsTextInCodePage(const wchar_t* text, int length);

// Watches the keyboard input of the calling thread, in every message loop of it (modal
// dialogs and message boxes included). Installing twice is harmless.
bool InstallTextInputGuard();
void RemoveTextInputGuard();

// The note shown for the last refusal (empty before the first), and its window (hidden or
// null when no note is up).
const wchar_t* GetTextInputRefusal();
HWND GetTextInputNoteWindow();

// A short note at a field, as the refusals get (a beep, words under the field that go by
// themselves): for whatever else a field has to tell about what was typed into it. It asks
// nothing and holds up nothing.
void ShowFieldNote(HWND field, const char* words);
// The words of the note shown last (a refusal's too; empty before the first and after
// HideFieldNote), and the note taken down at once.
const wchar_t* GetFieldNote();
void HideFieldNote();
