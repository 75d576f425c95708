// The option names the documents use, checked against what the programs
// themselves accept: the loader's list of options (the grid its help window
// shows), rxx4-flash --help and rxx4-unit-sim --help. The man pages must name
// exactly those options; the README and every document under docs/ may name
// no other. A renamed or removed option then fails here rather than in a
// reader's terminal.
//
// What counts as an option in a document:
//  - in a code span or a code block, every word starting with "-" after a
//    program's name, up to the end of that command ("|", ";", "&&", "#");
//    the scripts' options against their usage line;
//  - a code span that is an option by itself (`--port PORT`, `-com`): one of
//    the programs' or the scripts' options (compiler flags such as -DNAME or
//    -O0 excepted; the benchmarks' job names, such as -112, are not options).

#include "CommandLineHelpDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Names = std::set<std::string>;

const std::string SOURCE_DIR = RXX4_SOURCE_DIR;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A program's standard output (its exit status is not looked at).
std::string Output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The option words at the start of a token: "--port=X" and "--port," give
// "--port"; a word that does not start with a letter after its dashes
// ("-112", "->", "-") gives "".
std::string OptionWord(const std::string& token)
{
    static const std::regex word("^(--?[A-Za-z][A-Za-z0-9-]*)");
    std::smatch m;
    if (!std::regex_search(token, m, word))
        return "";
    return m[1];
}

// The options of a --help text: the words starting with "-" in the column of
// options (lines that start with spaces and a dash, up to the gap before the
// description).
Names HelpOptions(const std::string& help)
{
    Names names;
    for (const std::string& line : Lines(help))
    {
        static const std::regex optionLine("^ +-");
        if (!std::regex_search(line, optionLine))
            continue;
        const size_t start = line.find('-');
        size_t gap = line.find("  ", start);
        const std::string column = line.substr(start, gap == std::string::npos ? gap : gap - start);
        static const std::regex word("(^|[ ,|])(--?[A-Za-z][A-Za-z0-9-]*)");
        for (std::sregex_iterator it(column.begin(), column.end(), word), end; it != end; ++it)
            names.insert((*it)[2]);
    }
    return names;
}

// The options of a man page: the words of each .TP entry's tag line.
Names ManOptions(const std::string& page)
{
    Names names;
    const std::vector<std::string> lines = Lines(page);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        if (lines[i] != ".TP")
            continue;
        std::string tag = lines[i + 1];
        // Roff escapes: "\-" is a hyphen, "\fB" and friends change the font.
        tag = std::regex_replace(tag, std::regex(R"(\\f[BIRP])"), " ");
        tag = std::regex_replace(tag, std::regex(R"(\\-)"), "-");
        static const std::regex word("(^|[ \",])(--?[A-Za-z][A-Za-z0-9-]*)");
        for (std::sregex_iterator it(tag.begin(), tag.end(), word), end; it != end; ++it)
            names.insert((*it)[2]);
    }
    return names;
}

// The loader's options: the first word of each row of its help window.
Names LoaderOptions()
{
    Names names;
    for (const CommandLineHelpDialog::Row& row : CommandLineHelpDialog::Rows)
        names.insert(OptionWord(row.option));
    return names;
}

// A program's options from its --help; --help itself when it answered it
// (the simulated unit's help does not list it).
Names ProgramOptions(const std::string& program)
{
    const std::string help = Output(program + " --help");
    Names names = HelpOptions(help);
    if (!help.empty())
        names.insert("--help");
    return names;
}

Names FlashOptions()
{
    return ProgramOptions(RXX4_FLASH);
}
Names SimOptions()
{
    return ProgramOptions(RXX4_UNIT_SIM);
}

// Each script's options, from its usage line ("usage: scripts/demo [--headless]").
std::map<std::string, Names> ScriptOptions()
{
    std::map<std::string, Names> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR + "/scripts"))
    {
        const std::string name = "scripts/" + entry.path().filename().string();
        for (const std::string& line : Lines(ReadFile(entry.path().string())))
        {
            const size_t at = line.find("usage: " + name);
            if (at == std::string::npos)
                continue;
            Names& names = scripts[name];
            const std::string usage = line.substr(at);
            static const std::regex word("(--?[A-Za-z][A-Za-z0-9-]*)");
            for (std::sregex_iterator it(usage.begin(), usage.end(), word), end; it != end; ++it)
                names.insert((*it)[1]);
        }
    }
    return scripts;
}

struct Programs
{
    Names loader = LoaderOptions(); // compared in lower case: the loader ignores case
    Names flash = FlashOptions();
    Names sim = SimOptions();
    std::map<std::string, Names> scripts = ScriptOptions();
};

// The code of a Markdown document: its code spans (which may run over a line
// end inside a paragraph) and the lines of its code blocks (indented or fenced;
// a Mermaid diagram is not code).
std::vector<std::string> CodeOf(const std::string& markdown)
{
    std::vector<std::string> code;
    std::string paragraph;
    const auto endParagraph = [&]()
    {
        static const std::regex span("`([^`]+)`");
        for (std::sregex_iterator it(paragraph.begin(), paragraph.end(), span), end; it != end;
             ++it)
            code.push_back((*it)[1]);
        paragraph.clear();
    };
    bool fenced = false;
    bool diagram = false;
    for (const std::string& line : Lines(markdown))
    {
        if (line.rfind("```", 0) == 0)
        {
            endParagraph();
            diagram = !fenced && line.find("mermaid") != std::string::npos;
            fenced = !fenced;
            continue;
        }
        if (fenced)
        {
            if (!diagram)
                code.push_back(line);
            continue;
        }
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos)
        {
            endParagraph();
            continue;
        }
        // An indented block starts after an empty line (list items continue
        // with fewer spaces, and a nested item starts with "-").
        if (indent >= 4 && paragraph.empty() && line[indent] != '-')
        {
            code.push_back(line.substr(4));
            continue;
        }
        if (line[0] == '|')
        {
            endParagraph(); // each table row on its own
            paragraph = line;
            endParagraph();
            continue;
        }
        paragraph += (paragraph.empty() ? "" : " ") + line;
    }
    endParagraph();
    return code;
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream in(text);
    std::string token;
    while (in >> token)
        tokens.push_back(token);
    return tokens;
}

// The options of one piece of code that name no option of the program they
// are given to; each as "OPTION (PROGRAM)".
std::vector<std::string> UnknownOptions(const std::string& code, const Programs& programs,
                                        bool bareOptions)
{
    std::vector<std::string> unknown;
    const std::vector<std::string> tokens = Tokens(code);
    if (tokens.empty())
        return unknown;

    // An option by itself: `--port PORT`, `-mcu FILE [CONFIG]`, `-MCU`.
    const std::string first = OptionWord(tokens[0]);
    if (!first.empty())
    {
        if (!bareOptions || std::regex_search(first, std::regex("^-[DOWfgIlL]")))
            return unknown; // a compiler's or another tool's flag
        if (first.rfind("--", 0) == 0)
        {
            bool known = programs.flash.count(first) || programs.sim.count(first);
            for (const auto& script : programs.scripts)
                known = known || script.second.count(first);
            if (!known)
                unknown.push_back(first + " (any program or script)");
        }
        else if (!programs.loader.count(Lower(first)) && !programs.flash.count(first))
            unknown.push_back(first + " (rxx4-loader)");
        return unknown;
    }

    // Commands: the options after a program's name belong to it.
    const Names* options = nullptr;
    std::string program;
    bool caseless = false;
    for (const std::string& token : tokens)
    {
        if (token == "|" || token == ";" || token == "&&" || token == "||" || token[0] == '#')
        {
            options = nullptr;
            if (token[0] == '#')
                break;
            continue;
        }
        const std::string base =
            token.substr(token.rfind('/') == std::string::npos ? 0 : token.rfind('/') + 1);
        const std::string name = std::regex_replace(base, std::regex(R"(\.exe$)"), "");
        if (name == "rxx4-loader" || name == "rxx4-flash" || name == "rxx4-unit-sim")
        {
            program = name;
            options = name == "rxx4-loader"  ? &programs.loader
                      : name == "rxx4-flash" ? &programs.flash
                                             : &programs.sim;
            caseless = name == "rxx4-loader";
            continue;
        }
        if (token.rfind("scripts/", 0) == 0 && programs.scripts.count(token))
        {
            program = token;
            options = &programs.scripts.at(token);
            caseless = false;
            continue;
        }
        if (options == nullptr)
            continue;
        const std::string word = OptionWord(token);
        if (word.empty() || options->count(caseless ? Lower(word) : word))
            continue;
        unknown.push_back(word + " (" + program + ")");
    }
    return unknown;
}

std::string Join(const Names& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

TEST(DocsOptionNames, TheProgramsListTheirOptions)
{
    const Programs programs;
    // Enough of each list that a help text the parser no longer reads shows.
    EXPECT_TRUE(programs.loader.count("-com") && programs.loader.count("-restore-settings"))
        << Join(programs.loader);
    EXPECT_TRUE(programs.flash.count("--port") && programs.flash.count("-p") &&
                programs.flash.count("--json"))
        << Join(programs.flash);
    EXPECT_TRUE(programs.sim.count("--link") && programs.sim.count("--line-rate"))
        << Join(programs.sim);
    EXPECT_TRUE(programs.scripts.count("scripts/demo") &&
                programs.scripts.at("scripts/demo").count("--headless"));
}

// A man page names every option its program lists, and no other.
TEST(DocsOptionNames, ManPagesNameExactlyTheProgramsOptions)
{
    const Programs programs;
    const std::vector<std::pair<std::string, Names>> pages = {
        {"rxx4-loader.1", programs.loader},
        {"rxx4-flash.1", programs.flash},
        {"rxx4-unit-sim.1", programs.sim},
    };
    for (const auto& page : pages)
    {
        Names inPage = ManOptions(ReadFile(SOURCE_DIR + "/packaging/man/" + page.first));
        if (page.first == "rxx4-loader.1")
        {
            Names lower;
            for (const std::string& name : inPage)
                lower.insert(Lower(name));
            inPage = lower;
        }
        Names missing;
        std::set_difference(page.second.begin(), page.second.end(), inPage.begin(), inPage.end(),
                            std::inserter(missing, missing.end()));
        Names extra;
        std::set_difference(inPage.begin(), inPage.end(), page.second.begin(), page.second.end(),
                            std::inserter(extra, extra.end()));
        EXPECT_TRUE(missing.empty()) << page.first << " lacks: " << Join(missing);
        EXPECT_TRUE(extra.empty())
            << page.first << " names options the program lacks: " << Join(extra);
    }
}

// The README and every document name only options the programs take.
TEST(DocsOptionNames, DocumentsNameOnlyTheProgramsOptions)
{
    const Programs programs;
    std::vector<std::string> documents = {"README.md"};
    for (const auto& entry : std::filesystem::directory_iterator(SOURCE_DIR + "/docs"))
        if (entry.path().extension() == ".md")
            documents.push_back("docs/" + entry.path().filename().string());
    ASSERT_GE(documents.size(), 5u);
    for (const std::string& document : documents)
    {
        // The benchmarks name their jobs' variants "-112", "-rfc2217".
        const bool bareOptions = document != "docs/benchmarks.md";
        for (const std::string& code : CodeOf(ReadFile(SOURCE_DIR + "/" + document)))
            for (const std::string& option : UnknownOptions(code, programs, bareOptions))
                ADD_FAILURE() << document << ": " << option << " in `" << code << "`";
    }
}

// The check itself: options that are not there are found, those that are pass.
TEST(DocsOptionNames, TheCheckFindsAnOptionNoProgramTakes)
{
    const Programs programs;
    const struct
    {
        const char* code;
        size_t unknown;
    } cases[] = {
        {"rxx4-flash --port /dev/ttyUSB0 --json", 0},
        {"rxx4-flash --port /dev/ttyUSB0 --jsonl", 1},
        {"xvfb-run -a build/rxx4-loader -COM /dev/ttyUSB0 -fast", 0},
        {"build/rxx4-loader -com X -quick", 1},
        {"rxx4-unit-sim --link /tmp/u --events e.jsonl & rxx4-flash -p /tmp/u", 0},
        {"rxx4-flash --detect # --not-an-option in a comment", 0},
        {"rxx4-loader -h | grep -x foo", 0},
        {"--accept-settings-loss", 0},
        {"--accept-setting-loss", 1},
        {"-restore-settings FILE", 0},
        {"-restore FILE", 1},
        {"-DRXX4_WERROR=ON", 0},
        {"scripts/demo --headless", 0},
        {"scripts/demo --fast", 1},
        {"clang-format --dry-run --Werror", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnknownOptions(c.code, programs, true).size(), c.unknown) << c.code;
}

} // namespace
