// A page's panel made from its dialog resource, hidden until its page shows it.
#pragma once

#include "framework/win/Afxwin.h"

#include <new>
#include <utility>

// The panel, constructed from args, as a child of parent; null when it cannot be made.
template <class Panel, class... Args>
Panel* MakeHiddenPanel(CWnd* parent, UINT templateId, Args&&... args)
{
    Panel* panel = new (std::nothrow) Panel(std::forward<Args>(args)...);
    if (panel && !panel->Create(templateId, parent)) {
        delete panel;
        return nullptr;
    }
    if (panel)
        panel->ShowWindow(SW_HIDE);
    return panel;
}
