/*
 * Marks wrappers made for borrowed GDI handles as temporary, which makes DeleteObject refuse to
 * free those handles.
 */
#include "framework/win/GdiObject.h"

#include "framework/win/TemporaryWrappers.h"

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle)
{
    return TemporaryWrapperOf(handle, &CGdiObject::m_hObject, [](CGdiObject& temp) { temp.m_temporary = TRUE; });
}

void CGdiObject::DeleteTempMap()
{
    DeleteTemporaryWrappers(&CGdiObject::m_hObject);
}
