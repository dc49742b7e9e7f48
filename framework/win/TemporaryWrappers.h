// The temporary wrappers FromHandle hands out for handles the program reached without owning
// them: one map a wrapper class, emptied at idle time. The map belongs to the user-interface
// thread and is never destroyed: the application object, itself a static, deletes its windows
// and their wrappers after every function-local static has gone.
#pragma once

#include <windows.h>

#include <map>

template <class Object, class Handle>
std::map<Handle, Object*>& TemporaryWrappers()
{
    static auto* map = new std::map<Handle, Object*>;
    return *map;
}

// The temporary wrapper of handle (null for none), made on first asking with the handle in its
// member; markTemporary(object) says it owns nothing.
template <class Object, class Handle, class Mark>
Object* TemporaryWrapperOf(Handle handle, Handle Object::*member, Mark markTemporary)
{
    if (!handle)
        return nullptr;
    Object*& temp = TemporaryWrappers<Object, Handle>()[handle];
    if (!temp) {
        temp = new Object;
        temp->*member = handle;
        markTemporary(*temp);
    }
    return temp;
}

// Deletes a wrapper that was in the map, its handle taken away first: the handle is not the
// program's to free.
template <class Object, class Handle>
void DeleteTemporaryWrapper(Object* temp, Handle Object::*member)
{
    temp->*member = nullptr;
    delete temp;
}

// Deletes every temporary wrapper of the class. The map is emptied before any is deleted, so
// a destructor that asks for a wrapper finds none half gone.
template <class Object, class Handle>
void DeleteTemporaryWrappers(Handle Object::*member)
{
    std::map<Handle, Object*> temps;
    temps.swap(TemporaryWrappers<Object, Handle>());
    for (auto& entry : temps)
        DeleteTemporaryWrapper(entry.second, member);
}
