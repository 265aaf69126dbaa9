// The manual pages and the bash completion name every option of each program's
// option table, and no option the program does not have: the table is the one
// source, and these check the documents that are written by hand against it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/app/options.h"
#include "options/option_table.h"
#include "starmap/command_line.h"
#include "starsift/host/host_options.h"
#include "zmdtool/cli/command_line.h"

using facetine::FacetineOptionTable;
using starmap::StarmapOptionTable;
using starsift::StarsiftOptionTable;
using zmdtool::ZmdtoolOptionTables;

namespace {

struct Program {
    const char* name;
    std::vector<std::span<const options::Option>> tables;  // a program with verbs has one a verb
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The long options of a program's tables ("--" itself and single-dash spellings aside).
std::set<std::string> LongOptions(const std::vector<std::span<const options::Option>>& tables) {
    std::set<std::string> names;
    for (const std::span<const options::Option>& table : tables)
        for (const options::Option& option : table)
            if (option.name.size() > 2 && option.name.substr(0, 2) == "--") names.emplace(option.name);
    return names;
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern, bool unescape) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        std::string name = (*it)[1].str();
        if (unescape) name = std::regex_replace(name, std::regex(R"(\\-)"), "-");
        found.insert(name);
    }
    return found;
}

std::string Listed(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += " " + name;
    return text;
}

const Program PROGRAMS[] = {
    {"facetine", {FacetineOptionTable()}},
    {"starsift", {StarsiftOptionTable()}},
    {"starmap", {StarmapOptionTable()}},
    {"zmdtool", ZmdtoolOptionTables()},
};

TEST(OptionDocuments, ManualPagesNameEveryOptionAndNoOther) {
    const std::filesystem::path folder = std::filesystem::path(QUORIN_SOURCE_DIR) / "packaging" / "man";
    for (const Program& program : PROGRAMS) {
        const std::string page = ReadText(folder / (std::string(program.name) + ".1"));
        ASSERT_FALSE(page.empty()) << program.name;
        // Options are written \-\-name\-more in roff.
        const std::set<std::string> named = Matches(page, std::regex(R"((\\-\\-[a-z](?:[a-z0-9]|\\-)*))"), true);
        EXPECT_EQ(Listed(named), Listed(LongOptions(program.tables))) << program.name << ".1";
    }
}

TEST(OptionDocuments, CompletionOffersEveryOptionAndNoOther) {
    const std::filesystem::path folder = std::filesystem::path(QUORIN_SOURCE_DIR) / "packaging" / "bash-completion";
    for (const Program& program : PROGRAMS) {
        const std::string script = ReadText(folder / program.name);
        ASSERT_FALSE(script.empty()) << program.name;
        std::set<std::string> offered;
        for (const std::string& words : Matches(script, std::regex(R"re(compgen -W "([^"]*)")re"), false)) {
            const std::set<std::string> names = Matches(words, std::regex(R"((--[a-z][a-z0-9-]*))"), false);
            offered.insert(names.begin(), names.end());
        }
        EXPECT_EQ(Listed(offered), Listed(LongOptions(program.tables))) << program.name << " completion";
    }
}

}  // namespace
