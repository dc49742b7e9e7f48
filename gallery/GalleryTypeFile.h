// Taking a deleted style file out of its folder's type file "QTWTypes.twt", and keeping a type
// file that cannot be read aside.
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

// Whether the folder's type file is there but cannot be read as one: bytes no list of names has
// (NUL and other control characters) or, in a file with text, not one line that is an entry, a
// version or a group line. A list with a few bad lines among good ones is not damaged: the
// type-file check drops those lines.
bool IsTypeFileDamaged(const CString& folder);

// Moves a damaged type file aside to a name of its own beside it ("QTWTypes-damaged.twt",
// numbered when that is taken), never emptying it, and lists the folder's style files in a new
// type file, each with the flags of its graphic type (only a version line when it has none).
// aside: the name the damaged file now has; empty when it could not be moved (it then stays as
// it was). rebuilt: whether the new type file was written; when it was not, the folder has no
// type file and the writer's last failure says why.
struct DamagedTypeFileAside {
    CString aside;
    bool rebuilt = false;
};
DamagedTypeFileAside KeepDamagedTypeFileAside(const CString& folder);

// Every reader of a type file asks this first: a damaged one (IsTypeFileDamaged) is kept aside
// and the folder listed again (KeepDamagedTypeFileAside) before anything reads or rewrites it
// (a rewrite would keep none of its lines), and the user hears where it went, once. False when
// it is damaged and could not be moved: it is then left alone, said the first time only, and
// not to be read.
bool SetDamagedTypeFileAside(const CString& folder);

// The type-file flags of a graphic type (0 for a type no list knows).
unsigned long TypeFileFlagsOfGraphicType(int graphicType);
