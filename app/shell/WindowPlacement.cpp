/*
 * Ties members of a WINDOWPLACEMENT to named profile integers through one table of pointers, which
 * Load writes through and Save reads, so both use the same names.
 */
#include "app/shell/WindowPlacement.h"

#include <cstring>

CWindowPlacement::CWindowPlacement()
{
    std::memset(&m_placement, 0, sizeof m_placement);
    // Windows expects the structure's size here; the table leaves this member out, so Load never
    // changes it.
    m_placement.length = sizeof m_placement;
}

namespace {
struct Value {
    const char* name;
    LONG* member;
};
}  // namespace

// Declares a local array pointing into p, so p must be a modifiable lvalue.
#define BW_PLACEMENT_VALUES(p)                                                                                    \
    Value values[] = {{"ShowCommand", (LONG*)&p.showCmd},      {"Flags", (LONG*)&p.flags},                       \
                      {"MinPositionX", &p.ptMinPosition.x},    {"MinPositionY", &p.ptMinPosition.y},             \
                      {"MaxPositionX", &p.ptMaxPosition.x},    {"MaxPositionY", &p.ptMaxPosition.y},             \
                      {"Left", &p.rcNormalPosition.left},      {"Right", &p.rcNormalPosition.right},             \
                      {"Top", &p.rcNormalPosition.top},        {"Bottom", &p.rcNormalPosition.bottom}}

void CWindowPlacement::Load(const char* section)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    BW_PLACEMENT_VALUES(m_placement);
    // A missing entry keeps its member's value, zero after construction.
    for (const Value& v : values)
        *v.member = (LONG)app->GetProfileInt(section, v.name, (int)*v.member);
}

void CWindowPlacement::Save(const char* section) const
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    // The table needs non-const pointers, which a const method's member cannot give.
    WINDOWPLACEMENT copy = m_placement;
    BW_PLACEMENT_VALUES(copy);
    for (const Value& v : values)
        app->WriteProfileInt(section, v.name, (int)*v.member);
}
