// The checker in the author's editor: storycomp --lsp driven through scripted
// client sessions (every message written at once, the answers read back in
// order), and storycomp --format=json. The diagnostics must be storycomp's
// own warnings, at the same lines and columns, found in the editor's text
// rather than the file on disk.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/check.h"
#include "compiler/commandhelp.h"
#include "story_util.h"

using namespace storytest;
using json = nlohmann::json;

namespace {

const std::string kStorycomp = STORYCOMP_PATH;

// One client session: the messages to send, and what came back.
class Session {
  public:
    explicit Session(const std::string &dir) : dir_(dir) {}
    std::string uri(const std::string &name) const { return "file://" + dir_ + "/" + name; }

    void notify(const std::string &method, const json &params) {
        add({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
    }
    int request(const std::string &method, const json &params) {
        add({{"jsonrpc", "2.0"}, {"id", next_}, {"method", method}, {"params", params}});
        return next_++;
    }
    void open(const std::string &name, const std::string &text) {
        notify("textDocument/didOpen",
               {{"textDocument",
                 {{"uri", uri(name)}, {"languageId", "story"}, {"version", 1}, {"text", text}}}});
    }
    int at(const std::string &method, const std::string &name, int line, int character) {
        return request(method, {{"textDocument", {{"uri", uri(name)}}},
                                {"position", {{"line", line}, {"character", character}}}});
    }

    // Runs the server over the whole session, ended by shutdown and exit.
    void run(const json &options = json()) {
        json init = {{"processId", nullptr}, {"rootUri", "file://" + dir_}, {"capabilities", {}}};
        if (!options.is_null()) init["initializationOptions"] = options;
        std::string all =
            frame({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", init}}) +
            frame({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", {}}});
        all += input_;
        all += frame({{"jsonrpc", "2.0"}, {"id", next_++}, {"method", "shutdown"}});
        all += frame({{"jsonrpc", "2.0"}, {"method", "exit"}});
        support::Outcome r =
            support::run({.argv = {kStorycomp, "--lsp"}, .dir = dir_, .input = all});
        status_ = r.status;
        err_ = r.err;
        for (size_t at = 0; at < r.out.size();) {
            size_t head = r.out.find("\r\n\r\n", at);
            ASSERT_NE(head, std::string::npos) << r.out.substr(at);
            std::string field = r.out.substr(at, head - at);
            ASSERT_EQ(field.rfind("Content-Length: ", 0), 0u) << field;
            size_t n = std::stoul(field.substr(16));
            answers_.push_back(json::parse(r.out.substr(head + 4, n)));
            at = head + 4 + n;
        }
    }

    int status() const { return status_; }
    const std::string &err() const { return err_; }
    const json &reply(int id) const {
        for (const json &a : answers_)
            if (a.contains("id") && a["id"] == id) return a;
        static const json none;
        return none;
    }
    // The diagnostics published for `name`, in the order they were sent.
    std::vector<json> published(const std::string &name) const {
        std::vector<json> v;
        for (const json &a : answers_)
            if (a.value("method", "") == "textDocument/publishDiagnostics" &&
                a["params"]["uri"] == uri(name))
                v.push_back(a["params"]["diagnostics"]);
        return v;
    }

  private:
    static std::string frame(const json &m) {
        std::string body = m.dump();
        return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    void add(const json &m) { input_ += frame(m); }

    std::string dir_, input_, err_;
    int next_ = 1, status_ = -1;
    std::vector<json> answers_;
};

// A diagnostic as storycomp prints a warning: NAME.txt:LINE:COLUMN: warning: TEXT.
// The scripts below keep to the Basic Multilingual Plane, where a character
// is one UTF-16 unit, so the editor's character is storycomp's column less one.
std::string as_warning(const std::string &name, const json &d) {
    return name + ":" + std::to_string(d["range"]["start"]["line"].get<int>() + 1) + ":" +
           std::to_string(d["range"]["start"]["character"].get<int>() + 1) +
           ": warning: " + d["message"].get<std::string>() + " [-W" +
           d.value("code", std::string("?")) + "]";
}

class Editor : public ::testing::Test {
  protected:
    void logo() {
        write_file(dir_.file("LOGO.GDF"), std::string("\x10\0\0\0\x08\0\x01\0\0\0\x01\0", 12) +
                                              std::string(8, '\xff') +
                                              std::string("\x10\0\0\0\x08\0\x01\0\0\0\x01\0", 12) +
                                              std::string(8, '\xff'));
        write_file(dir_.file("LOGO.PAL"), std::string(96, '\x20'));
        write_file(dir_.file("LOGO.MID"), "MThd");
        write_file(dir_.file("BYE.MID"), "MThd");
    }
    TempDir dir_;
};

struct Planted {
    const char *what;
    std::string script;
    bool logo;
};

void PrintTo(const Planted &p, std::ostream *os) {
    *os << p.what;
}

class Diagnostics : public Editor, public ::testing::WithParamInterface<Planted> {};

// storycomp --utf8 on the file, --format=json on the file, and the server on
// the same text held by the editor only (the file on disk says something else)
// find the same warnings.
TEST_P(Diagnostics, AreStorycompsWarningsOnTheEditorsText) {
    const Planted &p = GetParam();
    if (p.logo) logo();
    write_file(dir_.file("NIGHT.txt"), "EVENING\nEND\n");
    write_file(dir_.file("STORY.txt"), p.script);
    RunResult text = run_program(kStorycomp, {"--check", "--utf8", "STORY"}, dir_.path());
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> want = stderr_lines(text.err);
    ASSERT_FALSE(want.empty()) << "a planted mistake is found";

    RunResult js =
        run_program(kStorycomp, {"--check", "--utf8", "--format=json", "STORY"}, dir_.path());
    ASSERT_EQ(js.status, 0) << js.err;
    json report = json::parse(js.out);
    EXPECT_EQ(report["script"], "STORY.txt");
    EXPECT_TRUE(report["compiled"].get<bool>());
    EXPECT_TRUE(report["story"].is_null()) << "--check writes no story file";
    std::vector<std::string> got;
    for (const json &d : report["diagnostics"])
        got.push_back("STORY.txt:" + std::to_string(d["line"].get<int>()) + ":" +
                      std::to_string(d["column"].get<int>()) + ": " +
                      d["severity"].get<std::string>() + ": " + d["message"].get<std::string>() +
                      " [-W" + d.value("kind", std::string("?")) + "]");
    EXPECT_EQ(got, want);

    write_file(dir_.file("STORY.txt"), "END\n"); // the editor has not saved yet
    Session s(dir_.path());
    s.open("STORY.txt", p.script);
    s.run();
    ASSERT_EQ(s.status(), 0) << s.err();
    std::vector<json> published = s.published("STORY.txt");
    ASSERT_EQ(published.size(), 1u);
    got.clear();
    for (const json &d : published[0]) {
        EXPECT_EQ(d["severity"], 2);
        EXPECT_EQ(d["source"], "storycomp");
        got.push_back(as_warning("STORY.txt", d));
    }
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, Diagnostics,
    ::testing::Values(
        Planted{"misspelt command, lone label, jump to a missing label",
                "PM VILLAGE.MID\nPSS 1\nhello\nFINALE\nGT NIGHT MORNING\nEND\n", true},
        // Columns after Korean text count characters, as storycomp's do.
        Planted{"talk code out of range after Hangul",
                "TS 2\n안녕하세요 $9 반가워요\n둘째 줄\nPS 3\n하나\nEND\n", true},
        Planted{"the files every story needs are missing", "CLS\nGT STORY CLS\n", false},
        Planted{"blocks without counts and jumps to labels",
                "PS\n하나 $8\n\nM\n예\n아니요\n\nMN 0 NOWHERE\nVN 1 NIGHT MORNING\nEND\n", true},
        Planted{"counts that run past the end and a skip", "M 2\n예\n아니요\nMN 0 9\nTS 4\n끝\n",
                true}),
    [](const auto &info) { return test_name(info.param.what); });

// A character the player cannot show stops the compile: storycomp says so on
// stderr and the editor shows it as an error on its line and column.
TEST_F(Editor, AScriptThatDoesNotCompileIsAnErrorWhereItFails) {
    logo();
    const std::string script = "PS 1\n하나 \xF0\x9F\x98\x80 둘\nEND\n"; // U+1F600
    write_file(dir_.file("STORY.txt"), script);
    RunResult text = run_program(kStorycomp, {"--check", "--utf8", "STORY"}, dir_.path());
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find("STORY.txt:2: error: U+1F600 at column 4"), std::string::npos)
        << text.err;
    RunResult js =
        run_program(kStorycomp, {"--check", "--utf8", "--format=json", "STORY"}, dir_.path());
    EXPECT_EQ(js.status, 1);
    json report = json::parse(js.out);
    EXPECT_FALSE(report["compiled"].get<bool>());
    ASSERT_EQ(report["diagnostics"].size(), 1u);
    EXPECT_EQ(report["diagnostics"][0]["line"], 2);
    EXPECT_EQ(report["diagnostics"][0]["column"], 4);
    EXPECT_EQ(report["diagnostics"][0]["severity"], "error");

    Session s(dir_.path());
    s.open("STORY.txt", script);
    s.run();
    std::vector<json> published = s.published("STORY.txt");
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(published[0].size(), 1u);
    const json &d = published[0][0];
    EXPECT_EQ(d["severity"], 1);
    EXPECT_EQ(d["range"]["start"]["line"], 1);
    EXPECT_EQ(d["range"]["start"]["character"], 3);
    EXPECT_NE(d["message"].get<std::string>().find("U+1F600 has no Johab code"), std::string::npos);
}

// As the author types: each change is checked again, a closed script's
// diagnostics are taken away, and a script compiled without --utf8 (the
// server's option) is checked as storycomp checks it then.
TEST_F(Editor, EveryChangeIsCheckedAgain) {
    logo();
    Session s(dir_.path());
    s.open("STORY.txt", "CLS\nEND\n");
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", s.uri("STORY.txt")}, {"version", 2}}},
              {"contentChanges", {{{"text", "CLS\nPS\n\nEND\n"}}}}});
    s.notify("textDocument/didChange",
             {{"textDocument", {{"uri", s.uri("STORY.txt")}, {"version", 3}}},
              {"contentChanges", {{{"text", "CLS\r\nEND\r\n"}}}}});
    s.notify("textDocument/didClose", {{"textDocument", {{"uri", s.uri("STORY.txt")}}}});
    s.run();
    std::vector<json> published = s.published("STORY.txt");
    ASSERT_EQ(published.size(), 4u);
    EXPECT_TRUE(published[0].empty()) << published[0];
    ASSERT_EQ(published[1].size(), 1u);
    EXPECT_EQ(as_warning("STORY.txt", published[1][0]).rfind("STORY.txt:2:1: warning: PS ", 0), 0u)
        << published[1];
    EXPECT_TRUE(published[2].empty()) << "CR LF reads as LF, as storycomp reads it";
    EXPECT_TRUE(published[3].empty());

    Session raw(dir_.path());
    raw.open("STORY.txt", "PS 1\n안녕\nEND\n");
    raw.run({{"utf8", false}});
    published = raw.published("STORY.txt");
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(published[0].size(), 1u);
    EXPECT_NE(published[0][0]["message"].get<std::string>().find(
                  "the script is UTF-8 but was read as Johab"),
              std::string::npos);
}

// Go to a jump's label, in this story or another, and to the story itself.
TEST_F(Editor, DefinitionOfAJumpIsItsLabelsLine) {
    write_file(dir_.file("NIGHT.txt"), "PS 1\nSTARS\nEVENING\nEND\nMORNING\n");
    const std::string story = "GT STORY PART2\nPART1\nPS 1\nhi\nPART2\nGT NIGHT MORNING\n"
                              "GT night evening\nCLS\nMN 0 PART2\nVN 1 NIGHT EVENING\n";
    Session s(dir_.path());
    s.open("STORY.txt", story);
    struct Case {
        int line, character;
        std::string file; // empty: no answer
        int target;
    };
    const Case cases[] = {
        {0, 10, "STORY.txt", 4}, // the label on a line of its own, not PART1
        {5, 11, "NIGHT.txt", 4}, // another story's label
        {5, 4, "NIGHT.txt", 0},  // the story itself
        {6, 12, "NIGHT.txt", 2}, // found as the player finds it, without regard to case
        {8, 6, "STORY.txt", 4},  // a menu's jump to a label
        {9, 13, "NIGHT.txt", 2}, // and to another story's
        {9, 7, "NIGHT.txt", 0},  {0, 1, "", 0}, // the command word
        {7, 1, "", 0},                          // no jump
    };
    std::vector<int> ids;
    for (const Case &c : cases)
        ids.push_back(s.at("textDocument/definition", "STORY.txt", c.line, c.character));
    s.run();
    for (size_t i = 0; i < ids.size(); i++) {
        const json &r = s.reply(ids[i])["result"];
        SCOPED_TRACE("line " + std::to_string(cases[i].line + 1));
        if (cases[i].file.empty()) {
            EXPECT_TRUE(r.is_null()) << r;
            continue;
        }
        ASSERT_TRUE(r.is_object()) << r;
        EXPECT_EQ(r["uri"], s.uri(cases[i].file));
        EXPECT_EQ(r["range"]["start"]["line"], cases[i].target);
    }
}

std::vector<std::string> labels_of(const json &items) {
    std::vector<std::string> v;
    for (const json &i : items)
        v.push_back(i["label"]);
    return v;
}

// What may be written here: command words at the start of a line, then the
// folder's files of the operand's kind, its stories and a story's labels.
TEST_F(Editor, CompletionOffersWhatTheOperandTakes) {
    for (const char *f : {"TREE.GDF", "face.gdf", "TREE.PAL", "SONG.MID", "NOTES.DOC", "B.GDF.OLD"})
        write_file(dir_.file(f), "x");
    write_file(dir_.file("NIGHT.txt"), "PS 1\nNOT A LABEL\nEVENING\nM 1\nENTRY\nEND\n");
    const std::string story =
        "P\nPI 0 0 T\nPI 0 0 TREE.GDF 0 T\nPM \nGT NIGHT \nGT \nMN 1 \nHERE\nPS\nTHERE\n\nAFTER\n";
    Session s(dir_.path());
    s.open("STORY.txt", story);
    int words = s.at("textDocument/completion", "STORY.txt", 0, 1);
    int gdf = s.at("textDocument/completion", "STORY.txt", 1, 8);
    int pal = s.at("textDocument/completion", "STORY.txt", 2, 19);
    int mid = s.at("textDocument/completion", "STORY.txt", 3, 3);
    int labels = s.at("textDocument/completion", "STORY.txt", 4, 9);
    int stories = s.at("textDocument/completion", "STORY.txt", 5, 3);
    int own = s.at("textDocument/completion", "STORY.txt", 6, 5);
    s.run();

    std::vector<std::string> got = labels_of(s.reply(words)["result"]);
    for (int16_t i = 0; i < SIGNATURE_COUNT; i++)
        EXPECT_NE(std::find(got.begin(), got.end(), SIGNATURES[i].word), got.end())
            << SIGNATURES[i].word;
    EXPECT_EQ(std::find(got.begin(), got.end(), "$d"), got.end());
    EXPECT_EQ(labels_of(s.reply(gdf)["result"]),
              (std::vector<std::string>{"TREE.GDF", "face.gdf"}));
    EXPECT_EQ(labels_of(s.reply(pal)["result"]), (std::vector<std::string>{"TREE.PAL", "NONE"}));
    EXPECT_EQ(labels_of(s.reply(mid)["result"]), (std::vector<std::string>{"SONG.MID"}));
    EXPECT_EQ(labels_of(s.reply(labels)["result"]), (std::vector<std::string>{"EVENING"}))
        << "text and menu lines and commands are no labels";
    EXPECT_EQ(labels_of(s.reply(stories)["result"]), (std::vector<std::string>{"NIGHT", "STORY"}));
    EXPECT_EQ(labels_of(s.reply(own)["result"]), (std::vector<std::string>{"P", "HERE", "AFTER"}))
        << "a block's lines are its text";
}

// Hover on a command word: its operands and what it does, from the table
// README's commands come from; a word carried out as another says so.
TEST_F(Editor, HoverTellsWhatACommandDoes) {
    Session s(dir_.path());
    s.open("STORY.txt", "PS 1\n$0안녕\nFINALE\nhello there\nTS\nhi\n");
    int ps = s.at("textDocument/hover", "STORY.txt", 0, 1);
    int talk = s.at("textDocument/hover", "STORY.txt", 1, 1);
    int finale = s.at("textDocument/hover", "STORY.txt", 2, 3);
    int none = s.at("textDocument/hover", "STORY.txt", 3, 2);
    int block = s.at("textDocument/hover", "STORY.txt", 4, 1);
    s.run();
    std::string text = s.reply(ps)["result"]["contents"]["value"];
    EXPECT_NE(text.find(CommandHelp("PS")->usage), std::string::npos) << text;
    EXPECT_NE(text.find(CommandHelp("PS")->does), std::string::npos) << text;
    text = s.reply(talk)["result"]["contents"]["value"];
    EXPECT_NE(text.find(CommandHelp("$d")->does), std::string::npos) << text;
    text = s.reply(finale)["result"]["contents"]["value"];
    EXPECT_NE(text.find(CommandHelp("FI")->does), std::string::npos) << text;
    EXPECT_NE(text.find("\"FINALE\" is carried out as FI"), std::string::npos) << text;
    EXPECT_TRUE(s.reply(none)["result"].is_null());
    text = s.reply(block)["result"]["contents"]["value"];
    EXPECT_NE(text.find(CommandHelp("TS")->does), std::string::npos) << "a block's head: " << text;
}

// A broken message is answered with an error and the session goes on; the
// exit status says whether the client asked for a shutdown first.
TEST_F(Editor, BadMessagesAreAnsweredAndTheSessionGoesOn) {
    std::string junk = "{not json";
    std::string in = "Content-Length: " + std::to_string(junk.size()) + "\r\n\r\n" + junk;
    json unknown = {{"jsonrpc", "2.0"}, {"id", 7}, {"method", "story/unknown"}};
    json exit = {{"jsonrpc", "2.0"}, {"method", "exit"}};
    for (const json &m : {unknown, exit})
        in += "Content-Length: " + std::to_string(m.dump().size()) + "\r\n\r\n" + m.dump();
    support::Outcome r =
        support::run({.argv = {kStorycomp, "--lsp"}, .dir = dir_.path(), .input = in});
    EXPECT_EQ(r.status, 1) << "exit without shutdown";
    EXPECT_NE(r.out.find("\"code\":-32700"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"code\":-32002"), std::string::npos) << "not initialized";
    r = support::run({.argv = {kStorycomp, "--lsp", "STORY"}, .dir = dir_.path()});
    EXPECT_EQ(r.status, 2);
}

// README's command table is the table the hover shows, row for row, and
// every command the player knows has its row.
TEST(CommandHelp, ReadmesTableIsTheHoversTable) {
    std::string readme = read_text(std::string(SOURCE_DIR) + "/README.md");
    size_t at = readme.find("### The commands");
    ASSERT_NE(at, std::string::npos);
    at = readme.find("|---|---|---|\n", at);
    ASSERT_NE(at, std::string::npos);
    at += 14;
    std::vector<std::string> rows;
    for (size_t nl; at < readme.size() && readme[at] == '|'; at = nl + 1) {
        nl = readme.find('\n', at);
        rows.push_back(readme.substr(at, nl - at));
    }
    std::vector<std::string> want;
    for (int16_t i = 0; i < COMMAND_HELP_COUNT; i++) {
        const COMMANDHELP_t &h = COMMAND_HELP[i];
        std::string usage = "`" + std::string(h.usage) + "`";
        if (h.word[0] == '$') usage += " (in a text line)";
        want.push_back("| " + usage + " | " + h.operands + (h.operands[0] ? " | " : "| ") + h.does +
                       " |");
    }
    EXPECT_EQ(rows, want) << "README's command table and compiler/commandhelp.cpp differ";
    for (int16_t i = 0; i < SIGNATURE_COUNT; i++)
        EXPECT_NE(CommandHelp(SIGNATURES[i].word), nullptr) << SIGNATURES[i].word;
}

} // namespace
