/*
 * Keeps the process-wide services pointer on the base-class instance until another one is
 * installed, so the getter needs no null test.
 */
#include "editors/MenuServices.h"

namespace {
CMenuServices g_defaultMenuServices;
CMenuServices* g_menuServices = &g_defaultMenuServices;
}  // namespace

CMenuServices& GetMenuServices()
{
    return *g_menuServices;
}

void SetMenuServices(CMenuServices* services)
{
    g_menuServices = services ? services : &g_defaultMenuServices;
}
