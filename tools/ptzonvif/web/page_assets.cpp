/*
 * Looks a request path up in the built-in page files and picks the content type by the path's
 * ending.
 */
#include "page_assets.h"

#include <array>
#include <utility>

#include "page_files.h"

namespace ptzonvif {
namespace {

constexpr std::string_view kIndex = "/index.html";

// The content type of each kind of file the page has.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
}};

} // namespace

std::optional<PageAsset> pageAsset(std::string_view path)
{
    if (path == "/")
        path = kIndex;
    for (const auto &file : page_files::kPageFiles) {
        // The whole path must match: one with a query string left on it finds nothing.
        if (file.path != path)
            continue;
        // A file whose ending is not listed is not served, so a new kind of file needs its entry
        // in kContentTypes.
        for (const auto &[ending, type] : kContentTypes)
            if (path.size() >= ending.size() && path.substr(path.size() - ending.size()) == ending)
                return PageAsset{file.bytes, type};
    }
    return std::nullopt;
}

} // namespace ptzonvif
