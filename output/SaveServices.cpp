/*
 * Holds the current save services behind one pointer, which starts at a built-in default and
 * returns to it when SetSaveServices gets null.
 */
#include "output/SaveServices.h"

#include "util/FileUtils.h"

namespace {
CSaveServices g_defaultSaveServices;
CSaveServices* g_saveServices = &g_defaultSaveServices;
}  // namespace

CString CSaveServices::MakeNumberedName(const CString& path, const CString&) {
  return CFileUtils::MakeUniqueFileName(path);
}

CSaveServices& GetSaveServices() { return *g_saveServices; }

void SetSaveServices(CSaveServices* services) { g_saveServices = services ? services : &g_defaultSaveServices; }
