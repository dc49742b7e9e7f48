/*
 * Searches the CD-ROM drives for the product's folder and, separately, decides at start-up whether
 * to offer copying its templates. The search asks a drives object for type, label and root in that
 * order, and a drive that fails one step is passed over. The offer takes a medium path already
 * found, tests it against a registry value and the path's own text, and runs a dialog through a
 * function pointer that has to be installed beforehand.
 */
#include "app/services/TemplateMedium.h"

#include "util/FileUtils.h"
#include "util/Registry.h"

#include <windows.h>

namespace {
const char kProductWord[] = "barwright";  // in the volume label and the folder's path, lower case
const char kTemplatesFolder[] = "\\twtemplates";
const char kFirstDrive = 'A';
const char kLastDrive = 'X';  // Y: and Z: are never searched
const DWORD kLabelLength = 256;
}  // namespace

CString FindProductFolder(const CString& drive)
{
    CFileFinder finder;
    finder.Start(drive + "\\*.*");
    CString name;
    BOOL isFolder = FALSE;
    while (finder.Next(name, isFolder)) {
        if (!isFolder)
            continue;
        const CString path = drive + "\\" + name;
        CString lower = path;
        lower.MakeLower();
        // The whole path is tested, not just the folder's name: if the given folder already has
        // the product word in its path, every subfolder passes this half and the templates folder
        // alone decides.
        if (lower.Find(kProductWord) >= 0 && CFileUtils::FolderExists(path + kTemplatesFolder)) {
            finder.Close();
            return path;
        }
    }
    return CString();
}

UINT CTemplateMediumDrives::GetDriveType(char letter)
{
    // Only the letters the system lists are asked about: most have no drive, and the question
    // goes to the system's mount manager one letter at a time.
    if (!m_listedRead) {
        // The mask is kept for this object's lifetime, so a drive letter added later is seen only
        // through a new object. D: is tested with 1ul << 3, which is 8.
        m_listed = ::GetLogicalDrives();
        m_listedRead = true;
    }
    if (letter < 'A' || letter > 'Z' || !(m_listed & (1ul << (letter - 'A'))))
        return DRIVE_NO_ROOT_DIR;
    CString root;
    root.Format("%c:\\", letter);
    return ::GetDriveTypeA(root);
}

bool CTemplateMediumDrives::GetVolumeLabel(char letter, CString& label)
{
    CString root;
    root.Format("%c:\\", letter);
    char buffer[kLabelLength] = {};
    if (!::GetVolumeInformationA(root, buffer, kLabelLength, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    buffer[kLabelLength - 1] = 0;
    label = buffer;
    return true;
}

CString CTemplateMediumDrives::GetRoot(char letter)
{
    CString drive;
    drive.Format("%c:", letter);
    return drive;
}

CString FindTemplateMedium()
{
    CTemplateMediumDrives drives;
    return FindTemplateMedium(drives);
}

CString FindTemplateMedium(CTemplateMediumDrives& drives)
{
    // A drive without a disc must not bring up the system's "insert a disc" box.
    const UINT oldMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    CString found;
    for (char letter = kFirstDrive; letter <= kLastDrive && found.IsEmpty(); ++letter) {
        if (drives.GetDriveType(letter) != DRIVE_CDROM)
            continue;
        CString label;
        if (!drives.GetVolumeLabel(letter, label))
            continue;
        // Find is case-sensitive and the product word is lower case, so a label such as
        // "BARWRIGHT_CD" matches only once lowered.
        label.MakeLower();
        if (label.IsEmpty() || label.Find(kProductWord) < 0)
            continue;
        // A matching label without a matching folder leaves this empty, and the loop goes on to
        // the next drive.
        found = FindProductFolder(drives.GetRoot(letter));
    }
    ::SetErrorMode(oldMode);
    return found;
}

namespace {
TemplateCopyDialogRunner g_copyDialogRunner = nullptr;
}  // namespace

void SetTemplateCopyDialogRunner(TemplateCopyDialogRunner runner)
{
    g_copyDialogRunner = runner;
}

bool ShouldOfferTemplateCopy(unsigned long copyValue, const CString& mediumPath)
{
    if (!copyValue || mediumPath.IsEmpty())
        return false;
    CString path = mediumPath;
    path.MakeLower();
    CString name = kRegistryAppName;
    name.MakeLower();
    CString joined = name;
    joined.Remove(' ');
    if (path.Find(name) < 0 && path.Find(joined) < 0)
        return false;
    // The disk is asked last, after the value and both spellings of the name have been checked in
    // memory, and with the path as given, not the lowered copy.
    return CFileUtils::FolderExists(mediumPath + kTemplatesFolder) != FALSE;
}

void CopyTemplatesFromMedium(const CString& mediumPath)
{
    HKEY startup = OpenStartupKey(nullptr);
    if (!startup)
        return;
    const DWORD copyValue = GetRegDWORDOrBinary(startup, "CopyTemplatesFromCD");
    // The runner receives no path: the medium path only decides whether it is called. The key
    // stays open until the runner returns.
    if (ShouldOfferTemplateCopy(copyValue, mediumPath) && g_copyDialogRunner)
        g_copyDialogRunner();
    CloseRegKey(startup);
}
