// Names compared without regard to letter case (ASCII): element kinds, ids, layer and slot
// names, for the vector library and the engines built on it.
#pragma once

#include <cctype>
#include <string_view>

namespace vector {

inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace vector
