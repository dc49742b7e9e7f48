/*
 * Supplies the default bodies of the services interface and holds the pointer through which
 * callers reach the installed instance. On Windows each preference call opens the registry key,
 * does one operation and closes it, so no handle is kept between calls. On the host build the
 * values live in two maps inside the object and last as long as it does. Numbers and strings have
 * separate maps there, so one name can hold both at once, while in the registry the later write
 * replaces the earlier.
 */
#include "document/OptionsServices.h"

#include "document/DocumentFiles.h"

namespace {

// Written as a style file's "Version". The reader takes the number in front, and documents whose
// number is above 1.2 are current: this text must keep a leading number above 1.2.
constexpr const char kProgramVersionText[] = "2.0 (2.0.1)";

#ifdef _WIN32
constexpr const char kOptionsKey[] = "Software\\Quor\\Barwright 1\\Options";

// The program's Options key under HKEY_CURRENT_USER, created when missing; null on failure.
HKEY OpenOptionsKeyForPreferences() {
  HKEY key = nullptr;
  // Because this creates a missing key, even a read can leave an empty key behind. The caller owns
  // the returned handle and must close it.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kOptionsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}
#endif

COptionsServices g_defaultOptionsServices;
COptionsServices* g_optionsServices = &g_defaultOptionsServices;

}  // namespace

COptionsServices::~COptionsServices() = default;

CString COptionsServices::GetVersionText() { return kProgramVersionText; }

CString COptionsServices::FindFileRecursive(const CString& folder, const CString& name,
                                            const CString& extension, const CString& suffix) {
  return DocumentFiles::FindFileRecursive(folder, name, extension, suffix);
}

#ifdef _WIN32

bool COptionsServices::OpenPreferences() {
  HKEY key = OpenOptionsKeyForPreferences();
  if (!key) return false;
  RegCloseKey(key);
  return true;
}

bool COptionsServices::ReadPreference(const char* name, DWORD& value) {
  HKEY key = OpenOptionsKeyForPreferences();
  if (!key) return false;
  DWORD type = 0;
  DWORD data = 0;
  DWORD size = sizeof(data);
  // The size goes in as the capacity of data and comes back as the stored length. A string "1" is
  // refused by its type, and value is assigned only on success, so a caller may preload its
  // default.
  const bool ok = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data),
                                   &size) == ERROR_SUCCESS &&
                  type == REG_DWORD && size == sizeof(data);
  RegCloseKey(key);
  if (ok) value = data;
  return ok;
}

bool COptionsServices::WritePreference(const char* name, DWORD value) {
  HKEY key = OpenOptionsKeyForPreferences();
  if (!key) return false;
  const bool ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof(value)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// GetLength leaves out the terminator, hence the + 1: "abc" is stored as 4 bytes, an empty text as
// 1.
bool COptionsServices::WritePreferenceString(const char* name, const CString& value) {
  HKEY key = OpenOptionsKeyForPreferences();
  if (!key) return false;
  // Stored with its terminating NUL so that readers of the value see where it ends.
  const bool ok = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>((LPCTSTR)value),
                                 static_cast<DWORD>(value.GetLength() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

#else

bool COptionsServices::OpenPreferences() { return true; }

bool COptionsServices::ReadPreference(const char* name, DWORD& value) {
  // Looked up with find because operator[] would insert a zero for an unknown name, and the next
  // read would then succeed.
  auto found = m_dwords.find(name);
  if (found == m_dwords.end()) return false;
  value = found->second;
  return true;
}

bool COptionsServices::WritePreference(const char* name, DWORD value) {
  m_dwords[name] = value;
  return true;
}

bool COptionsServices::WritePreferenceString(const char* name, const CString& value) {
  m_strings[name] = value;
  return true;
}

#endif

COptionsServices& GetOptionsServices() { return *g_optionsServices; }

void SetOptionsServices(COptionsServices* services) {
  // Only the pointer is kept, so the object must stay alive until another call replaces it.
  g_optionsServices = services ? services : &g_defaultOptionsServices;
}
