// CLibraryTurn: one program at a time writes the template library.
#include "gallery/LibraryTurn.h"

#include <windows.h>

#include <cstdint>

namespace {

// Turns this program holds now, on any thread.
LONG g_turnsHeld = 0;

// The library's folder as every spelling of it names it: full, without a trailing backslash,
// letters folded.
CString Canonical(const CString& folder) {
  char full[MAX_PATH * 2] = "";
  const DWORD length = ::GetFullPathNameA(folder, sizeof full, full, nullptr);
  CString path = length > 0 && length < sizeof full ? CString(full) : folder;
  while (path.GetLength() > 3 && (path.Right(1) == "\\" || path.Right(1) == "/")) path = path.Left(path.GetLength() - 1);
  path.MakeLower();
  path.Replace('/', '\\');
  return path;
}

CString KeyOf(const char* prefix, const CString& folder) {
  // FNV-1a, 64 bits: the name of a kernel object is short, the path need not be.
  std::uint64_t hash = 14695981039346656037ull;
  const CString path = Canonical(folder);
  for (int i = 0; i < path.GetLength(); ++i) {
    hash ^= static_cast<unsigned char>(path[i]);
    hash *= 1099511628211ull;
  }
  CString name;
  name.Format("Local\\%s-%08lx%08lx", prefix, static_cast<unsigned long>(hash >> 32),
              static_cast<unsigned long>(hash & 0xFFFFFFFFu));
  return name;
}

// While waiting, the program answers what other threads and programs send it and repaints;
// everything else (input, a close) stays queued for after the run.
void AnswerWhileWaiting() {
  MSG message;
  ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  for (int i = 0; i < 64 && ::PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i)
    ::DispatchMessageA(&message);
}

}  // namespace

CLibraryTurn::CLibraryTurn(const CString& folder) { Take(folder, true); }

CLibraryTurn::CLibraryTurn(const CString& folder, TryOnly) { Take(folder, false); }

void CLibraryTurn::Take(const CString& folder, bool wait) {
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, NameFor(folder));
  if (!mutex) return;
  m_mutex = mutex;
  DWORD result = ::WaitForSingleObject(mutex, 0);
  if (result == WAIT_TIMEOUT && wait) {
    // Said to whoever watches for it (a test), then waited for without a bound: the other
    // program's run ends, or the other program does and the turn is given up with it.
    HANDLE waiting = ::CreateEventA(nullptr, TRUE, FALSE, WaitingEventNameFor(folder));
    if (waiting) ::SetEvent(waiting);
    for (;;) {
      result = ::MsgWaitForMultipleObjects(1, &mutex, FALSE, INFINITE, QS_SENDMESSAGE | QS_PAINT);
      if (result != WAIT_OBJECT_0 + 1) break;
      AnswerWhileWaiting();
    }
    if (waiting) ::CloseHandle(waiting);
  }
  // An abandoned turn is taken over: its program was killed in mid-run, and the run that
  // follows finishes the library as a later start would.
  m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
  if (m_held) ::InterlockedIncrement(&g_turnsHeld);
}

CLibraryTurn::~CLibraryTurn() {
  if (m_held) {
    ::InterlockedDecrement(&g_turnsHeld);
    ::ReleaseMutex(static_cast<HANDLE>(m_mutex));
  }
  if (m_mutex) ::CloseHandle(static_cast<HANDLE>(m_mutex));
}

bool CLibraryTurn::WritingNow() { return ::InterlockedCompareExchange(&g_turnsHeld, 0, 0) != 0; }

CString CLibraryTurn::NameFor(const CString& folder) { return KeyOf("BarwrightLibraryTurn", folder); }

CString CLibraryTurn::WaitingEventNameFor(const CString& folder) { return KeyOf("BarwrightLibraryWaiting", folder); }
