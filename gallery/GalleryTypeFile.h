// Taking a deleted style file out of its folder's type file "QTWTypes.twt", and keeping a type
// file that cannot be read aside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/Options.h"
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

// How a folder's type file is damaged, when it is: kUnreadable, bytes no list of names has (NUL
// and other control characters) or, in a file with text, not one line that is an entry, a
// version or a group line; kEmpty, nothing but line ends (every writer writes at least the
// version line); kCutShort, a last line without its line end that is not whole; kTemplatesMissing,
// a graphic of the folder (a style file with its thumbnail) that the galleries do not find in
// the list (not named, or named after a blank line, which ends the list for them), whatever the
// list's time. Only a graphic written since the list and just now (a few minutes) may have its
// entry still to come: it does not count. A list with a few
// bad lines among good ones is not damaged: the type-file check drops those lines, and so are
// entries whose style file is gone (the generator lists templates before it makes their files).
// entryToCome: the style file (a name in the folder) whose entry the caller is about to write;
// it is not missing from the list, whatever its time (a drag-out gives its style file the
// exported picture's time, which may well be older than the list).
enum class TypeFileDamage { kNone, kUnreadable, kEmpty, kCutShort, kTemplatesMissing };
TypeFileDamage FindTypeFileDamage(const CString& folder, const CString& entryToCome = CString());
bool IsTypeFileDamaged(const CString& folder);

// Moves a damaged type file aside to a name of its own beside it ("QTWTypes-damaged.twt",
// numbered when that is taken), never emptying it, and lists the folder anew (ListFolderAnew).
// aside: the name the damaged file now has; empty when it could not be moved (it then stays as
// it was). rebuilt: whether the new type file was written; when it was not, the folder has no
// type file and the writer's last failure says why. Given a base (a folder the caller walked),
// the move and the new list are reached below it, never through a link on the way.
struct DamagedTypeFileAside {
    CString aside;
    bool rebuilt = false;
};
DamagedTypeFileAside KeepDamagedTypeFileAside(const CString& folder, const char* base = nullptr);

// Every reader of a type file asks this first: a damaged one (IsTypeFileDamaged) is kept aside
// and the folder listed again (KeepDamagedTypeFileAside) before anything reads or rewrites it
// (a rewrite would keep none of its lines), and the user hears where it went, once. False when
// it is damaged and could not be moved: it is then left alone, said the first time only, and
// not to be read (a list short of entries is still read as it stands).
bool SetDamagedTypeFileAside(const CString& folder, const CString& entryToCome = CString(), const char* base = nullptr);

// A folder's list made from the folder itself: the version line, then every style file with
// its flags and its thumbnail's size as the type-file check measures it; a bar's state or end
// cap without a thumbnail of its own is not listed. The flags are those a whole entry of the
// graphic has in previousList (the damaged list) or in the backup of the last check, else those
// read from the style file (TypeFileFlagsOfStyle); the location is the folder's.
std::string ListFolderAnew(const CString& folder, const std::string& previousList = std::string());

// Every graphic of a folder whose list is damaged, as ListFolderAnew lists it from the folder and
// the list as it stands, made in memory only: a look at a folder (a gallery) writes nothing in it.
// Each element is one entry line ("<flags>$<name>.qtw", "$preview" after it for a preview) and
// its packed thumbnail size.
struct FolderGraphic {
    std::string entry;
    std::int32_t packedSize = 0;
};
std::vector<FolderGraphic> ListFolderGraphics(const CString& folder);

// The flags a list gives a graphic of the folder: in a template folder those of the template
// itself (ComposeTypeFileFlags, theme-set location); in a project those its save gave it, its
// template's flags from the template's own list when that names it, project location.
std::uint32_t TypeFileFlagsOfStyle(const CString& folder, const COptions::StyleOutline& style);
// A graphic's flags from what it is: its type bit (a bar's when saved as a bar), one or more
// textures, no, one or more lines in its first story, and the bits every entry carries.
std::uint32_t ComposeTypeFileFlags(int graphicType, bool navBar, unsigned textureCount, int firstStoryLineCount);

// The type-file flags of a graphic type (0 for a type no list knows).
unsigned long TypeFileFlagsOfGraphicType(int graphicType);
