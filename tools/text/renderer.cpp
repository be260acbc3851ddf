#include <nlohmann/json.hpp>

#include "renderer.h"

namespace ptztools {

void JsonRenderer::jsonOnly(const nlohmann::json &fields)
{
    // Bytes from the line need not be UTF-8; replace rather than throw.
    out_.write(fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void JsonRenderer::jsonLine(std::string_view line)
{
    out_.write(line);
    out_.write("\n");
}

std::unique_ptr<Renderer> makeRenderer(bool json, Output &out)
{
    if (json) {
        out.setDropNote([&out](std::uint64_t lines) {
            return nlohmann::json{{"event", "dropped"},
                                  {"lines", lines},
                                  {"message", droppedLinesMessage(lines, out.name())}}
                       .dump() +
                   "\n";
        });
        return std::make_unique<JsonRenderer>(out);
    }
    return std::make_unique<TextRenderer>(out);
}

} // namespace ptztools
