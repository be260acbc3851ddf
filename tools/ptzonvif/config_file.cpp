#include "config_file.h"

#include <toml++/toml.h>

#include "nearest_name.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <sstream>

namespace ptzonvif {

namespace {

// The option a key sets: a long option --KEY, or a positional whose name in
// lower case is KEY.
const CLI::Option *optionOfKey(const CLI::App &app, const std::string &key)
{
    for (const CLI::Option *option : app.get_options()) {
        const auto &longNames = option->get_lnames();
        if (std::find(longNames.begin(), longNames.end(), key) != longNames.end())
            return option;
        std::string positional = option->get_name(true, false);
        std::transform(positional.begin(), positional.end(), positional.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (option->get_lnames().empty() && option->get_snames().empty() && positional == key)
            return option;
    }
    return nullptr;
}

// A scalar's text as the command line would give it.
std::optional<std::string> scalarText(const toml::node &node)
{
    if (const auto *text = node.as_string())
        return text->get();
    if (const auto *number = node.as_integer())
        return std::to_string(number->get());
    if (const auto *real = node.as_floating_point()) {
        std::ostringstream out;
        out << real->get();
        return out.str();
    }
    if (const auto *flag = node.as_boolean())
        return flag->get() ? "true" : "false";
    return std::nullopt;
}

class TomlConfig : public CLI::Config {
public:
    TomlConfig(const CLI::App &app, const CLI::Option &configOption)
        : app_(app), configOption_(configOption)
    {
    }

    std::string to_config(const CLI::App *, bool, bool, std::string) const override
    {
        throw CLI::ConfigError("writing a configuration file is not supported");
    }

    std::vector<CLI::ConfigItem> from_config(std::istream &input) const override
    {
        const std::string path =
            configOption_.results().empty() ? "--config" : configOption_.results().back();
        std::ostringstream text;
        text << input.rdbuf();
        toml::table table;
        try {
            table = toml::parse(text.str(), path);
        } catch (const toml::parse_error &e) {
            throw CLI::ConfigError(at(path, e.source()) + std::string(e.description()));
        }
        std::vector<CLI::ConfigItem> items;
        for (const auto &[key, node] : table) {
            const std::string name(key.str());
            const std::string where = at(path, node.source());
            const CLI::Option *option = optionOfKey(app_, name);
            if (option == nullptr || option == &configOption_ || name == "help")
                throw CLI::ConfigError(where + "unknown key '" + name + "'" + suggestion(name));
            CLI::ConfigItem item;
            item.name = option->get_lnames().empty() ? option->get_name(true, false) : name;
            const bool many = option->get_items_expected_max() > 1;
            const bool flag = option->get_expected_min() == 0;
            if (const auto *array = node.as_array()) {
                if (!many)
                    throw CLI::ConfigError(where + "'" + name + "' takes one value, not a list");
                for (const toml::node &element : *array) {
                    const auto value = scalarText(element);
                    if (!value)
                        throw CLI::ConfigError(at(path, element.source()) + "'" + name +
                                               "' takes a list of plain values");
                    item.inputs.push_back(*value);
                }
            } else if (const auto value = scalarText(node)) {
                if (flag && !node.is_boolean())
                    throw CLI::ConfigError(where + "'" + name + "' is true or false");
                item.inputs.push_back(*value);
            } else {
                throw CLI::ConfigError(where + "'" + name + "' is an option, not a table");
            }
            items.push_back(std::move(item));
        }
        return items;
    }

private:
    static std::string at(const std::string &path, const toml::source_region &region)
    {
        return path + ":" + std::to_string(region.begin.line) + ": ";
    }

    // The known key nearest a mistyped one, when it is near enough.
    std::string suggestion(const std::string &name) const
    {
        std::vector<std::string> keys;
        for (const CLI::Option *option : app_.get_options())
            for (const std::string &known : option->get_lnames())
                if (option != &configOption_ && known != "help")
                    keys.push_back(known);
        const auto nearest = ptztools::nearestName(name, keys);
        return nearest ? " (did you mean '" + *nearest + "'?)" : "";
    }

    const CLI::App &app_;
    const CLI::Option &configOption_;
};

} // namespace

void addConfigFile(CLI::App &app, const std::string &description)
{
    CLI::Option *option = app.set_config("--config", "", description);
    option->type_name("FILE")->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    app.config_formatter(std::make_shared<TomlConfig>(app, *option));
}

} // namespace ptzonvif
