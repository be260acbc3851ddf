// The control page's files, built into the program from
// tools/ptzonvif/web/page: no file is read at run time and nothing comes
// from another origin, so the page works on a site LAN without the
// Internet.
#pragma once

#include <optional>
#include <string_view>

namespace ptzonvif {

struct PageAsset {
    std::string_view bytes;
    std::string_view contentType;
};

// The file served at `path` ("/" is the page itself), or nullopt.
std::optional<PageAsset> pageAsset(std::string_view path);

} // namespace ptzonvif
