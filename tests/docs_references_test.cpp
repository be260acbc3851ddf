// The documentation's references hold: every relative link names a file that
// exists, and a heading there when it has a #fragment; every repository path
// written in backticks (`tools/host/session/`, `scripts/test.sh`) exists.
// Files move while their pages stay; this is what notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The top folders of the repository: a backticked text that starts with one
// of them is taken as a path to check.
constexpr std::array<std::string_view, 11> kTopFolders = {
    "bench/",     "cmake/",   "descr/", "docs/",  "examples/", "fuzz/",
    "packaging/", "scripts/", "tests/", "tools/", ".ci/"};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rows of a page outside its fenced code blocks, with their numbers.
std::vector<std::pair<int, std::string>> proseRows(const std::string &text)
{
    std::vector<std::pair<int, std::string>> rows;
    std::istringstream in(text);
    std::string row;
    bool inFence = false;
    for (int number = 1; std::getline(in, row); ++number) {
        if (row.rfind("```", 0) == 0) {
            inFence = !inFence;
            continue;
        }
        if (!inFence) {
            rows.emplace_back(number, row);
        }
    }
    return rows;
}

// A heading's anchor as GitHub makes it: lower case, letters, digits, '-'
// and '_' kept, spaces made '-', everything else dropped.
std::string anchorOf(std::string_view heading)
{
    std::string anchor;
    for (const char c : heading) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0 || c == '-' || c == '_') {
            anchor += static_cast<char>(std::tolower(u));
        } else if (c == ' ') {
            anchor += '-';
        }
    }
    return anchor;
}

std::set<std::string> anchorsOf(const std::string &text)
{
    std::set<std::string> anchors;
    for (const auto &[number, row] : proseRows(text)) {
        const auto hashes = row.find_first_not_of('#');
        if (hashes != 0 && hashes != std::string::npos && row[hashes] == ' ') {
            anchors.insert(anchorOf(std::string_view(row).substr(hashes + 1)));
        }
    }
    return anchors;
}

// A '*' in the last part of a path matches any run of characters.
bool matchesPattern(std::string_view name, std::string_view pattern)
{
    const auto star = pattern.find('*');
    if (star == std::string_view::npos) {
        return name == pattern;
    }
    const auto head = pattern.substr(0, star);
    const auto tail = pattern.substr(star + 1);
    return name.size() >= head.size() + tail.size() && name.substr(0, head.size()) == head &&
           name.substr(name.size() - tail.size()) == tail;
}

bool pathExists(const fs::path &root, std::string_view written)
{
    std::string text(written);
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    const fs::path path = root / text;
    const std::string last = path.filename().string();
    if (last.find('*') == std::string::npos) {
        return fs::exists(path);
    }
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(path.parent_path(), error)) {
        if (matchesPattern(entry.path().filename().string(), last)) {
            return true;
        }
    }
    return false;
}

bool isRepositoryPath(std::string_view code)
{
    if (code.find_first_of(" $<>{}") != std::string_view::npos) {
        return false; // a command, a placeholder or a variable, not a path
    }
    return std::any_of(kTopFolders.begin(), kTopFolders.end(),
                       [&](std::string_view top) { return code.substr(0, top.size()) == top; });
}

// What is wrong with the references of one page, ROOT/PAGE, one message a
// fault, each naming the page's row.
std::vector<std::string> brokenReferences(const fs::path &root, const fs::path &page)
{
    std::vector<std::string> faults;
    const std::string text = readFile(root / page);
    const auto fault = [&](int number, const std::string &what) {
        faults.push_back(page.generic_string() + ":" + std::to_string(number) + ": " + what);
    };
    for (const auto &[number, row] : proseRows(text)) {
        // Inline code: repository paths.
        std::vector<std::pair<std::size_t, std::size_t>> codeSpans;
        for (auto open = row.find('`'); open != std::string::npos;) {
            const auto close = row.find('`', open + 1);
            if (close == std::string::npos) {
                break;
            }
            codeSpans.emplace_back(open, close);
            const std::string_view code = std::string_view(row).substr(open + 1, close - open - 1);
            if (isRepositoryPath(code) && !pathExists(root, code)) {
                fault(number, "no such path: " + std::string(code));
            }
            open = row.find('`', close + 1);
        }
        const auto inCode = [&](std::size_t at) {
            return std::any_of(codeSpans.begin(), codeSpans.end(), [&](const auto &span) {
                return at > span.first && at < span.second;
            });
        };
        // Links: [text](target).
        for (auto at = row.find("]("); at != std::string::npos; at = row.find("](", at + 2)) {
            const auto end = row.find(')', at + 2);
            if (end == std::string::npos || inCode(at)) {
                continue;
            }
            const std::string target = row.substr(at + 2, end - at - 2);
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
                continue;
            }
            const auto hash = target.find('#');
            const std::string file = target.substr(0, hash);
            const fs::path linked = file.empty() ? root / page : root / page.parent_path() / file;
            if (!fs::exists(linked)) {
                fault(number, "link to a file that does not exist: " + target);
                continue;
            }
            if (hash != std::string::npos &&
                anchorsOf(readFile(linked)).count(target.substr(hash + 1)) == 0) {
                fault(number, "link to a heading that does not exist: " + target);
            }
        }
    }
    return faults;
}

std::string joined(const std::vector<std::string> &faults)
{
    std::string text;
    for (const auto &fault : faults) {
        text += fault + "\n";
    }
    return text;
}

// A scratch repository of a few pages, removed with the test.
class ScratchPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
                ("docs_references_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "docs");
        fs::create_directories(root_ / "tools/host/session");
        std::ofstream(root_ / "tools/host/session/host_session.h") << "";
        std::ofstream(root_ / "docs/ptzhost.md")
            << "# ptzhost\n\n## When the host goes, "
               "the camera stops\n\n```sh\n# not a heading\n```\n";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::vector<std::string> faultsOf(const std::string &text)
    {
        std::ofstream(root_ / "README.md") << text;
        return brokenReferences(root_, "README.md");
    }

    fs::path root_;
};

TEST_F(ScratchPages, SoundReferencesPass)
{
    EXPECT_EQ(
        joined(faultsOf("See [ptzhost](docs/ptzhost.md), its [stops]"
                        "(docs/ptzhost.md#when-the-host-goes-the-camera-stops),\n"
                        "`tools/host/session/`, `tools/host/session/host_*.h`, "
                        "`tools/host/session/host_session.h`, [up](#top), "
                        "[web](https://example.org/x.md), `tools/$NAME`, `scripts/x.sh FILE`.\n"
                        "# Top\n")),
        "");
}

TEST_F(ScratchPages, EachBrokenReferenceIsNamedWithItsRow)
{
    const std::vector<std::string> faults = faultsOf(
        "intro\n"
        "[gone](tools/README.md)\n"
        "[no heading](docs/ptzhost.md#on-windows) and [code](docs/ptzhost.md#not-a-heading)\n"
        "`tools/ptzhost/session/` and `tools/host/session/nothing_*.cpp`\n"
        "```\n[in a block](nowhere.md) `tools/nowhere/`\n```\n"
        "`[quoted](nowhere.md)`\n");
    EXPECT_EQ(joined(faults), "README.md:2: link to a file that does not exist: tools/README.md\n"
                              "README.md:3: link to a heading that does not exist: "
                              "docs/ptzhost.md#on-windows\n"
                              "README.md:3: link to a heading that does not exist: "
                              "docs/ptzhost.md#not-a-heading\n"
                              "README.md:4: no such path: tools/ptzhost/session/\n"
                              "README.md:4: no such path: tools/host/session/nothing_*.cpp\n");
}

TEST(AnchorOf, MakesGitHubsAnchors)
{
    const std::array<std::pair<std::string_view, std::string_view>, 4> cases = {{
        {"ptzhost --interactive: steering a camera from the keyboard",
         "ptzhost---interactive-steering-a-camera-from-the-keyboard"},
        {"ptzmon as a line analyser: why does the camera not move?",
         "ptzmon-as-a-line-analyser-why-does-the-camera-not-move"},
        {"Inside your own CMake build (add_subdirectory)",
         "inside-your-own-cmake-build-add_subdirectory"},
        {"The tools' tests", "the-tools-tests"},
    }};
    for (const auto &[heading, anchor] : cases) {
        EXPECT_EQ(anchorOf(heading), anchor) << heading;
    }
}

// The repository's own pages.
TEST(RepositoryDocs, EveryLinkAndPathResolves)
{
    const fs::path root = PWC_SOURCE_DIR;
    std::vector<fs::path> pages = {"README.md", "CHANGELOG.md"};
    for (const auto *folder : {"docs", "bench", "tools", "examples", "packaging"}) {
        if (!fs::is_directory(root / folder)) {
            continue;
        }
        for (const auto &entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.path().extension() == ".md") {
                pages.push_back(fs::relative(entry.path(), root));
            }
        }
    }
    ASSERT_TRUE(std::find(pages.begin(), pages.end(), fs::path("docs/architecture.md")) !=
                pages.end());
    std::vector<std::string> faults;
    for (const auto &page : pages) {
        const auto found = brokenReferences(root, page);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    EXPECT_EQ(joined(faults), "");
}

} // namespace
