// A scratch folder for one test: made fresh under the system's temporary
// folder when the test's fixture is made, removed with everything in it when
// the fixture goes. The tests that start a tool keep its output, records and
// scripts there.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ptztools::testing {

class ScratchDir {
public:
    // A new folder named PREFIX_ and six random characters; throws, with the
    // system's reason, when none can be made.
    explicit ScratchDir(const std::string &prefix)
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot make a scratch folder " + pattern);
        dir_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::filesystem::path &dir() const { return dir_; }
    // The path of NAME in the folder.
    std::string path(const std::string &name) const { return (dir_ / name).string(); }
    // What the file NAME in the folder holds; empty when there is none.
    std::string read(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path dir_;
};

} // namespace ptztools::testing
