// CLibraryTurn: the template library's files are written by one program at a time.
//
// Every program started in one program root shares its library: its style files, thumbnails and
// type files. Programs started together would each generate the library, or check its type files,
// over the same files at once, and each would find the others' writes in the middle of its own.
// A turn is a system-wide named mutex keyed by the library's folder (a hash of its full path,
// letters folded), so that only programs of the same root wait for one another. Whoever holds the
// turn may write the library; the others wait for it (their generation then finds the library
// made and writes nothing) or leave the writing for later.
//
// The turn is held by the thread that took it, for the life of the object. A program that ends
// while holding it (killed) gives it up: the next waiter takes it over, and the run it starts
// finishes what was left, as a run after a killed one does.
#pragma once

#include "framework/core/CString.h"

class CLibraryTurn {
 public:
  // Takes the turn for the library below folder, waiting as long as another program holds it;
  // the thread's window messages are dispatched meanwhile, so the program's windows stay alive
  // (and a close asked meanwhile is kept for after the run). Held() is false only when no turn
  // could be made at all, or when another run of this program holds it (see below).
  explicit CLibraryTurn(const CString& folder);
  // Takes the turn only when it is free now; Held() says whether it was.
  struct TryOnly {};
  CLibraryTurn(const CString& folder, TryOnly);
  ~CLibraryTurn();
  CLibraryTurn(const CLibraryTurn&) = delete;
  CLibraryTurn& operator=(const CLibraryTurn&) = delete;

  bool Held() const { return m_held; }
  // Whether this program is writing the library now (a generation or a check holds a turn).
  static bool WritingNow();
  // The name of the turn of a folder's library (the same for every spelling of its path).
  static CString NameFor(const CString& folder);
  // The name of the event a program sets while it waits for the turn of that library: a test
  // waits on it, not on the clock.
  static CString WaitingEventNameFor(const CString& folder);

 private:
  void Take(const CString& folder, bool wait);

  void* m_mutex = nullptr;
  bool m_held = false;
};
