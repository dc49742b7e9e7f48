// Where a start of the program that ends before its main window (or that runs into trouble on
// the way) says so: one line on the standard error, for whoever started the program from a
// console or a script, and the same line appended to the start log. The start log is the file
// BW_START_LOG names when that is set (a program that starts this one and wants the lines to
// itself), else "start.log" in the program's folder of the user's profile (the temporary folder
// when there is none). Nothing here needs a window: it speaks when no window can be made.
#pragma once

#include "framework/core/Afx.h"

// The start log's path; empty when neither the variable nor a folder for it is there.
CString StartLogPath();

// Appends the line (without its line end) to the start log and writes it, with the log's path,
// on the standard error. Answers whether the log holds the line.
bool WriteStartLogLine(const char* line);
