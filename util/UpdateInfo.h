// The update information a check downloads from the product's server: a header line that names
// the kind of file, an address line (the page of the new version, or the word that says this is
// already the latest version), then the lines to show the user. A line ends at a line feed;
// carriage returns before it are not part of the line.
#pragma once

#include <cstddef>

#include "framework/core/CString.h"
#include "framework/core/CStringArray.h"

// Reads the file's bytes. True when the first line is header; address is then the second line
// as read, and lines the rest, unless the address is latestWord (latest set, no lines). False
// (and nothing kept) for another header, a missing address line or an empty header. The bytes
// come from a server: every value is taken as it stands, none is trusted to be short or plain.
bool ParseUpdateInfo(const char* data, std::size_t size, const CString& header, const CString& latestWord,
                     CString& address, CStringArray& lines, bool& latest);
