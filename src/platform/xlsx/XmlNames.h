#pragma once

#include <pugixml.hpp>

#include <cstring>

namespace xlsx {

// Element names may carry a namespace prefix (x:row) in files from other writers.
inline const char* localName(const pugi::xml_node& node)
{
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// The first child element of that local name.
inline pugi::xml_node child(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node c : node.children())
        if (std::strcmp(localName(c), name) == 0)
            return c;
    return {};
}

} // namespace xlsx
