#include "command_line.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#    include <windows.h>
#else
#    include <sys/ioctl.h>
#    include <unistd.h>
#endif

#include "exit_status.h"
#include "nearest_name.h"
#include "write_error.h"

namespace ptztools {

namespace {

constexpr int kNoTerminalWidth = 80;
constexpr int kNarrowest = 40;
constexpr std::size_t kNameColumn = 30;

// `text` wrapped at word boundaries to `width`, its own line breaks kept.
std::vector<std::string> wrapped(const std::string &text, std::size_t width)
{
    std::vector<std::string> lines;
    std::istringstream paragraphs(text);
    std::string paragraph;
    while (std::getline(paragraphs, paragraph)) {
        std::istringstream words(paragraph);
        std::string word, line;
        while (words >> word) {
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string> &lines, const std::string &indent)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i == 0 ? "" : "\n" + indent) + lines[i];
    return text;
}

class ToolHelp : public CLI::Formatter {
public:
    explicit ToolHelp(std::size_t width) : width_(width) { column_width(kNameColumn); }

    std::string make_option(const CLI::Option *option, bool positional) const override
    {
        const std::string left =
            "  " + make_option_name(option, positional) + make_option_opts(option);
        const std::size_t descriptionWidth = width_ > kNameColumn + 10 ? width_ - kNameColumn : 10;
        const std::string indent(kNameColumn, ' ');
        const std::string description =
            joinedLines(wrapped(make_option_desc(option), descriptionWidth), indent);
        if (description.empty())
            return left + "\n";
        if (left.size() + 1 > kNameColumn)
            return left + "\n" + indent + description + "\n";
        return left + std::string(kNameColumn - left.size(), ' ') + description + "\n";
    }

    // The value's name alone: the parser's own notes (a validator's type,
    // "Needs:", "Excludes:") mean nothing to a user, and the default goes
    // with the description.
    std::string make_option_opts(const CLI::Option *option) const override
    {
        if (option->get_type_size() == 0)
            return "";
        // The loop below ends by CLI11's exception, which the static analyser
        // does not follow: it takes `type` as never read.
        std::string type = option->get_type_name(); // NOLINT(clang-analyzer-deadcode.DeadStores)
        // Each validator appended ":" and its description to the type's name.
        auto *editable = const_cast<CLI::Option *>(option); // get_validator is not const
        std::vector<std::string> notes;
        for (int i = 0;; ++i) {
            try {
                notes.push_back(editable->get_validator(i)->get_description());
            } catch (const CLI::OptionNotFound &) {
                break;
            }
        }
        for (auto note = notes.rbegin(); note != notes.rend(); ++note)
            if (!note->empty() && type.ends_with(":" + *note))
                type.resize(type.size() - note->size() - 1);
        return type.empty() ? "" : " " + type;
    }

    std::string make_option_desc(const CLI::Option *option) const override
    {
        std::string description = option->get_description();
        if (!option->get_default_str().empty() && description.find("default") == std::string::npos)
            description += " (default " + option->get_default_str() + ")";
        return description;
    }

    std::string make_description(const CLI::App *app) const override
    {
        const std::string description = app->get_description();
        return description.empty() ? "" : joinedLines(wrapped(description, width_), "") + "\n";
    }

    std::string make_subcommand(const CLI::App *sub) const override
    {
        const std::string left = "  " + sub->get_display_name(true);
        const std::string indent(kNameColumn, ' ');
        const std::string description = joinedLines(
            wrapped(sub->get_description(), width_ > kNameColumn + 10 ? width_ - kNameColumn : 10),
            indent);
        if (left.size() + 1 > kNameColumn)
            return left + "\n" + indent + description + "\n";
        return left + std::string(kNameColumn - left.size(), ' ') + description + "\n";
    }

    // A subcommand takes its parent's footer when it is made; it shows only
    // a footer of its own.
    std::string make_footer(const CLI::App *app) const override
    {
        const CLI::App *parent = app->get_parent();
        if (parent != nullptr && app->get_footer() == parent->get_footer())
            return "";
        return CLI::Formatter::make_footer(app);
    }

private:
    std::size_t width_;
};

const CLI::App &topOf(const CLI::App &app)
{
    const CLI::App *top = &app;
    while (top->get_parent() != nullptr)
        top = top->get_parent();
    return *top;
}

void collectNames(const CLI::App &app, std::vector<std::string> &options,
                  std::vector<std::string> &subcommands)
{
    for (const CLI::Option *option : app.get_options())
        for (const std::string &name : option->get_lnames())
            options.push_back("--" + name);
    for (const CLI::App *sub : app.get_subcommands({})) {
        subcommands.push_back(sub->get_name());
        if (sub->parsed())
            collectNames(*sub, options, subcommands);
    }
}

// "unknown option --prot (did you mean --port?)" for each argument left over.
std::string extrasMessage(CLI::App &app)
{
    std::vector<std::string> options, subcommands;
    collectNames(app, options, subcommands);
    std::string message;
    for (const std::string &argument : app.remaining(true)) {
        std::string line;
        if (argument.starts_with("-")) {
            const std::string name = argument.substr(0, argument.find('='));
            line = "unknown option " + name;
            if (const auto nearest = nearestName(name, options))
                line += " (did you mean " + *nearest + "?)";
        } else {
            line = "unexpected argument '" + argument + "'";
            if (const auto nearest = nearestName(argument, subcommands))
                line += " (did you mean the subcommand '" + *nearest + "'?)";
        }
        message += (message.empty() ? "" : "; ") + line;
    }
    return message;
}

} // namespace

std::string platformText(std::string text)
{
#ifdef _WIN32
    constexpr std::pair<std::string_view, std::string_view> kWindowsNames[] = {
        {"/dev/ttyUSB0", "COM3"},
        {"libpanasonic_wv_cs850_old.so", "panasonic_wv_cs850_old.dll"},
        {" lib.so", " panasonic_wv_cs850_old.dll"},
    };
    for (const auto &[linux, windows] : kWindowsNames)
        for (auto at = text.find(linux); at != std::string::npos;
             at = text.find(linux, at + windows.size()))
            text.replace(at, linux.size(), windows);
#endif
    return text;
}

std::vector<std::string> programArguments(int argc, char **argv)
{
    std::vector<std::string> arguments(argv, argv + argc);
#ifdef _WIN32
    for (auto &argument : arguments)
        if (argument == "/?")
            argument = "--help";
#endif
    return arguments;
}

int helpWidth()
{
    int columns = 0;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info))
        columns = info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize size{};
    if (::isatty(STDOUT_FILENO) != 0 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
        columns = size.ws_col;
#endif
    if (columns <= 0)
        return kNoTerminalWidth;
    return columns < kNarrowest ? kNarrowest : columns;
}

void useToolHelp(CLI::App &app)
{
    const auto formatter = std::make_shared<ToolHelp>(static_cast<std::size_t>(helpWidth()));
    app.formatter(formatter);
    if (!app.get_subcommands({}).empty())
        app.set_help_all_flag("--help-all", "Print this help with every subcommand's and exit");
    for (CLI::App *sub : app.get_subcommands({}))
        sub->formatter(formatter);
}

int endParse(CLI::App &app, const CLI::ParseError &error)
{
    const std::string program = topOf(app).get_name();
    if (error.get_exit_code() == 0) {
        std::ostringstream help;
        std::ostringstream ignored;
        app.exit(error, help, ignored);
        switch (printToStandardOutput(help.str())) {
        case Printed::Done:
            return kStatusDone;
        case Printed::ReaderGone: // `ptzhost --help | head`: nothing to say
            return kStatusReaderGone;
        case Printed::Failed:
            break;
        }
        std::cerr << program << ": error: standard output: cannot write the help\n";
        return kStatusFailed;
    }
    // An argument left over is told first: a mistyped option is also why
    // the one it stood for is missing.
    const bool extras =
        dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr || !app.remaining(true).empty();
    const std::string message = extras ? extrasMessage(app) : std::string(error.what());
    std::cerr << program << ": error: " << message << "\nRun with --help for more information.\n";
    return 2;
}

std::optional<std::string> mistypedSubcommand(const CLI::App &app, const std::string &word)
{
    std::error_code ignored;
    if (word.empty() || std::filesystem::exists(word, ignored))
        return std::nullopt;
    std::vector<std::string> names;
    for (const CLI::App *sub : app.get_subcommands({}))
        names.push_back(sub->get_name());
    const auto nearest = nearestName(word, names);
    if (!nearest)
        return std::nullopt;
    return "'" + word + "' is no file; did you mean the subcommand '" + *nearest + "'?";
}

} // namespace ptztools
