// Taking a deleted style file out of its folder's type file "QTWTypes.twt".
#pragma once

#include "framework/core/CString.h"

enum class TypeFileRemoval { kRemoved, kNotListed, kNoTypeFile, kFailed };

// Rewrites the folder's type file without the entry of fileName (compared with the entry's name
// without regard to case; "$preview" and a leading "*" do not count) and without the size line
// that follows it. Every other line is kept as it stands. The new text goes through the
// replacing writer: on any failure (reported as kFailed) the type file is left as it was.
TypeFileRemoval RemoveTypeFileEntry(const CString& folder, const CString& fileName);
// The same entry given another file name (its flags, size line and "$preview" kept); kRemoved
// when it was renamed.
TypeFileRemoval RenameTypeFileEntry(const CString& folder, const CString& fileName, const CString& newName);
