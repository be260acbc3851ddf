// A JSON object written straight into one line, for the items told many
// times a second (every telegram), where building an nlohmann::json and
// dumping it costs more than all the rest. The keys come out sorted, as
// nlohmann::json writes them, so that either way gives the same line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ptztools {

class JsonLine {
public:
    // Keys are names with static storage (string literals), at most 16.
    JsonLine &add(std::string_view key, std::string_view text);
    JsonLine &add(std::string_view key, std::int64_t number);
    // A number with `decimals` digits after the point (degrees and the like).
    JsonLine &addDecimal(std::string_view key, double number, int decimals);
    // Starts again, keeping the memory.
    void clear();
    // The object, keys in order, no newline.
    const std::string &line();

private:
    struct Field {
        std::string_view key;
        std::size_t begin, end; // the value in values_
    };
    std::array<Field, 16> fields_{};
    std::size_t count_ = 0;
    std::string values_;
    std::string line_;
};

// `text` as a JSON string, quotes included, appended to `out`.
void appendJsonString(std::string &out, std::string_view text);

} // namespace ptztools
