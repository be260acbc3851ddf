// The one way both tools print a report: each item is told once, in both of
// its forms (a JSON object with its "event", and the text a person reads),
// and the renderer chosen with --json writes the one it stands for. Items
// that only one form has (a heading, a per-item JSON record that the text
// groups into runs) are told to that form alone.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "output.h"

namespace ptztools {

class Renderer {
public:
    explicit Renderer(Output &out) : out_(out) {}
    virtual ~Renderer() = default;

    // One item: `text` is whole lines, each ending in a newline.
    virtual void item(const nlohmann::json &fields, const std::string &text) = 0;
    // Text that only the text form has.
    virtual void textOnly(const std::string &text) = 0;
    // A JSON object that only the JSON form has.
    virtual void jsonOnly(const nlohmann::json &fields) = 0;
    // A JSON object written already (json_line.h), one line without its
    // newline, that only the JSON form has.
    virtual void jsonLine(std::string_view line) = 0;
    // Whether this is the JSON form.
    virtual bool json() const = 0;

    // For items told many times a second (every telegram): only the form in
    // use is made. makeJson gives the fields (an nlohmann::json, or the line
    // of a JsonLine), makeText the text.
    template <typename MakeJson, typename MakeText>
    void lazyItem(MakeJson &&makeJson, MakeText &&makeText)
    {
        if (!json()) {
            textOnly(makeText());
            return;
        }
        if constexpr (std::is_convertible_v<decltype(makeJson()), std::string_view>)
            jsonLine(makeJson());
        else
            jsonOnly(makeJson());
    }

    Output &output() { return out_; }

protected:
    Output &out_;
};

class TextRenderer final : public Renderer {
public:
    using Renderer::Renderer;
    void item(const nlohmann::json &, const std::string &text) override { out_.write(text); }
    void textOnly(const std::string &text) override { out_.write(text); }
    void jsonOnly(const nlohmann::json &) override {}
    void jsonLine(std::string_view) override {}
    bool json() const override { return false; }
};

class JsonRenderer final : public Renderer {
public:
    using Renderer::Renderer;
    void item(const nlohmann::json &fields, const std::string &) override { jsonOnly(fields); }
    void textOnly(const std::string &) override {}
    void jsonOnly(const nlohmann::json &fields) override;
    void jsonLine(std::string_view line) override;
    bool json() const override { return true; }
};

std::unique_ptr<Renderer> makeRenderer(bool json, Output &out);

} // namespace ptztools
