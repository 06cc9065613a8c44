// The language server: the scripts the editor has open, checked by the same
// code as storycomp on every change, and the answers to the editor's
// questions about a word (where a GT goes, what a command does, what may be
// written here).
#include "compiler/lsp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "compiler/blocks.h"
#include "compiler/check.h"
#include "compiler/checkbuffer.h"
#include "compiler/commandhelp.h"
#include "compiler/johab.h"
#include "compiler/lspio.h"
#include "compiler/lspscript.h"
#include "compiler/warnings.h"
#include "pc/dos.h"

#ifndef QSK_VERSION
#define QSK_VERSION "0"
#endif

using json = nlohmann::ordered_json;

namespace {

// JSON-RPC error codes.
const int METHOD_NOT_FOUND = -32601, INVALID_PARAMS = -32602, PARSE_ERROR = -32700,
          NOT_INITIALIZED = -32002;
// LSP's numbers for what it shows.
const int SEVERITY_ERROR = 1, SEVERITY_WARNING = 2;
const int KIND_MODULE = 9, KIND_KEYWORD = 14, KIND_FILE = 17, KIND_REFERENCE = 18;

struct Server {
    FILE *out;
    int initialized = 0, shutdown = 0;
    int utf8 = 1;     // the editor's text is UTF-8: scripts are compiled as with --utf8
    std::string home; // the folder the server started in, for texts not of a file
    std::map<std::string, std::string> documents; // uri -> text
};

void Send(Server &s, const json &message) {
    WriteMessage(s.out, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Reply(Server &s, const json &id, const json &result) {
    Send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void Fail(Server &s, const json &id, int code, const std::string &text) {
    Send(s, {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

int HexDigit(char ch) {
    return ch >= '0' && ch <= '9'   ? ch - '0'
           : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
           : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                    : -1;
}

// The path of a file: URI, empty for any other.
std::string UriPath(const std::string &uri) {
    static const std::string SCHEME = "file://";
    if (uri.compare(0, SCHEME.size(), SCHEME) != 0) return "";
    std::string path;
    for (size_t i = SCHEME.size(); i < uri.size(); i++) {
        int hi, lo;
        if (uri[i] == '%' && i + 2 < uri.size() && (hi = HexDigit(uri[i + 1])) >= 0 &&
            (lo = HexDigit(uri[i + 2])) >= 0) {
            path += (char)(hi * 16 + lo);
            i += 2;
        } else {
            path += uri[i];
        }
    }
    return path;
}

std::string PathUri(const std::string &path) {
    static const char KEEP[] = "/-_.~";
    std::string uri = "file://";
    char hex[4];
    for (unsigned char ch : path) {
        if (isalnum(ch) || strchr(KEEP, ch) != NULL) {
            uri += (char)ch;
        } else {
            snprintf(hex, sizeof hex, "%%%02X", ch);
            uri += hex;
        }
    }
    return uri;
}

// The folder a document's story lives in, and the script's file name.
std::string FolderOf(const Server &s, const std::string &uri) {
    std::string path = UriPath(uri);
    size_t slash = path.rfind('/');
    if (path.empty() || slash == std::string::npos) return s.home;
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &uri) {
    std::string path = UriPath(uri);
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? "STORY.txt" : name;
}

// The script's story name: its file name without .txt.
std::string StoryOf(const std::string &uri) {
    std::string name = NameOf(uri);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

json Position(long line, long character) {
    return {{"line", line}, {"character", character}};
}

// The range of the word that begins at byte `start` of line `index`.
json WordRange(const std::vector<std::string> &lines, long index, size_t start) {
    const std::string empty;
    const std::string &line = index >= 0 && (size_t)index < lines.size() ? lines[index] : empty;
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    return {{"start", Position(index, Utf16Of(line, start))},
            {"end", Position(index, Utf16Of(line, end))}};
}

// storycomp's warnings on the document's text, as the editor shows them.
void Diagnose(Server &s, const std::string &uri) {
    const std::string &text = s.documents[uri];
    std::vector<std::string> lines = ScriptLines(text);
    std::string name = NameOf(uri);
    json diagnostics = json::array();
    // The checks look for the files the story names in the current folder.
    if (chdir(FolderOf(s, uri).c_str()) == 0) {
        COMPILE_t c;
        int result = CheckBuffer(&c, name.c_str(), text.data(), text.size(), s.utf8);
        if (result < 0) {
            long line = c.errline > 0 ? c.errline - 1 : 0;
            size_t at = c.errline > 0 && (size_t)line < lines.size()
                            ? ColumnByte(lines[line], c.errcolumn, s.utf8)
                            : 0;
            diagnostics.push_back({{"range", WordRange(lines, line, at)},
                                   {"severity", SEVERITY_ERROR},
                                   {"source", "storycomp"},
                                   {"message", c.errtext}});
        }
        for (long i = 0; i < c.nwarnings; i++) {
            const WARNING_t *w = &c.warnings[i];
            long line = w->line - 1;
            size_t at =
                (size_t)line < lines.size() ? ColumnByte(lines[line], w->column, s.utf8) : 0;
            diagnostics.push_back({{"range", WordRange(lines, line, at)},
                                   {"severity", SEVERITY_WARNING},
                                   {"source", "storycomp"},
                                   {"code", WARNING_KINDS[w->kind]},
                                   {"message", w->text}});
        }
        if (c.nomemory)
            diagnostics.push_back({{"range", WordRange(lines, 0, 0)},
                                   {"severity", SEVERITY_WARNING},
                                   {"source", "storycomp"},
                                   {"message", std::string(_(NOROOM_WARNING))}});
        DropWarnings(&c);
    }
    Send(s, {{"jsonrpc", "2.0"},
             {"method", "textDocument/publishDiagnostics"},
             {"params", {{"uri", uri}, {"diagnostics", diagnostics}}}});
}

// The document's lines and the line and byte the editor's position points at.
struct Place {
    std::vector<std::string> lines;
    long line = -1;
    size_t offset = 0;
    std::string uri;
};

int PlaceOf(Server &s, const json &params, Place &p) {
    if (!params.contains("textDocument") || !params.contains("position")) return 0;
    p.uri = params["textDocument"].value("uri", "");
    auto doc = s.documents.find(p.uri);
    if (doc == s.documents.end()) return 0;
    p.lines = ScriptLines(doc->second);
    p.line = params["position"].value("line", -1L);
    if (p.line < 0 || (size_t)p.line >= p.lines.size()) return 0;
    p.offset = ByteOfUtf16(p.lines[p.line], params["position"].value("character", 0L));
    return 1;
}

// The command a line is carried out as (a block's head, PS alone, is PS), or NULL.
const SIGNATURE_t *SignatureOf(const std::string &line) {
    std::string record = line + "\n";
    if (BlockHead(record.c_str())) record = line + " 1\n";
    int16_t i = FindSignature(record.c_str());
    return i < 0 ? NULL : &SIGNATURES[i];
}

// What the operand `number` of `line` names: 'n' a story, 'l' a label, or
// the kind the command's table gives it; 0 for none. A jump to a label (MN v
// LABEL, MN v STORY LABEL) names them where the table has its count. `story`
// is the word that names the label's story, 0 when it is this one.
char OperandKind(const std::string &line, int number, int *story) {
    const SIGNATURE_t *sig = SignatureOf(line);
    *story = 0;
    if (sig == NULL || number < 2) return 0;
    std::string record = line + "\n";
    if (LabelJump(record.c_str())) {
        int words = Blanks(record.c_str()) + 1;
        if (words == 4) *story = 3;
        return number == words ? 'l' : number == 3 ? 'n' : 0;
    }
    // Where MN or VN take a count, a label may stand: an empty word is offered labels.
    if (sig->reads == 0 && strcmp(sig->operands + 1, "k") == 0 && number == 3 &&
        WordOf(line, 3).empty())
        return 'l';
    if ((size_t)(number - 2) >= strlen(sig->operands)) return 0;
    const char *named = strchr(sig->operands, 'n');
    if (named != NULL) *story = (int)(named - sig->operands) + 2;
    return sig->operands[number - 2];
}

// The lines of story `story` as the jump finds them: the document itself, an
// open document of the folder, else its script on disk. Sets `uri`.
std::vector<std::string> StoryLines(Server &s, const Place &p, const std::string &story,
                                    std::string &uri) {
    if (strcasecmp(story.c_str(), StoryOf(p.uri).c_str()) == 0) {
        uri = p.uri;
        return p.lines;
    }
    std::string folder = FolderOf(s, p.uri);
    std::string file = FolderFile(folder, story + ".txt");
    if (file.empty()) return {};
    uri = PathUri(folder + "/" + file);
    auto open = s.documents.find(uri);
    return ScriptLines(open != s.documents.end() ? open->second : ReadScript(folder, file));
}

// Go to the story or the label a jump names.
json Definition(Server &s, const json &params) {
    Place p;
    if (!PlaceOf(s, params, p)) return nullptr;
    const std::string &line = p.lines[p.line];
    ScriptWord w = WordAt(line, p.offset);
    int story;
    char kind = OperandKind(line, w.number, &story);
    if (kind != 'n' && kind != 'l') return nullptr;
    // A label is looked for in the story the command names, else in this one.
    std::string name = story > 0 ? WordOf(line, story) : StoryOf(p.uri);
    if (kind == 'n') name = WordOf(line, w.number);
    std::string uri;
    std::vector<std::string> lines = StoryLines(s, p, name, uri);
    if (uri.empty()) return nullptr;
    long at = 0;
    if (kind == 'l' && (at = LabelLine(lines, WordOf(line, w.number))) < 0) return nullptr;
    return {{"uri", uri}, {"range", WordRange(lines, at, 0)}};
}

// What the command word under the cursor does.
json Hover(Server &s, const json &params) {
    Place p;
    if (!PlaceOf(s, params, p)) return nullptr;
    const std::string &line = p.lines[p.line];
    ScriptWord w = WordAt(line, p.offset);
    const COMMANDHELP_t *help = NULL;
    size_t start = w.start, end = w.end;
    // A talk code anywhere in a line: $ and a digit.
    for (size_t i = p.offset >= 1 ? p.offset - 1 : 0; i <= p.offset && i < line.size(); i++)
        if (line[i] == '$' && i + 1 < line.size() && isdigit((unsigned char)line[i + 1])) {
            help = CommandHelp("$d");
            start = i;
            end = i + 2;
        }
    const SIGNATURE_t *sig = SignatureOf(line);
    if (help == NULL && w.number == 1 && sig != NULL) help = CommandHelp(sig->word);
    if (help == NULL) return nullptr;
    std::string text = "**" + std::string(help->usage) + "**";
    if (help->operands[0] != '\0') text += " — " + std::string(help->operands);
    text += "\n\n" + std::string(help->does);
    std::string word = line.substr(start, end - start);
    if (sig != NULL && w.number == 1 && strcasecmp(word.c_str(), sig->word) != 0)
        text += "\n\n(\"" + word + "\" is carried out as " + sig->word + ")";
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range",
             {{"start", Position(p.line, Utf16Of(line, start))},
              {"end", Position(p.line, Utf16Of(line, end))}}}};
}

json Item(const std::string &label, int kind, const std::string &detail,
          const std::string &doc = "") {
    json item = {{"label", label}, {"kind", kind}};
    if (!detail.empty()) item["detail"] = detail;
    if (!doc.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", doc}};
    return item;
}

// What may be written at the cursor: a command word first on a line, then
// the operands the command takes: the folder's files of the right kind, its
// stories and their labels.
json Completion(Server &s, const json &params) {
    Place p;
    json items = json::array();
    if (!PlaceOf(s, params, p)) return items;
    const std::string &line = p.lines[p.line];
    ScriptWord w = WordAt(line, p.offset);
    if (w.number == 1) {
        for (int16_t i = 0; i < COMMAND_HELP_COUNT; i++) {
            const COMMANDHELP_t *h = &COMMAND_HELP[i];
            if (h->word[0] == '$') continue;
            items.push_back(Item(h->word, KIND_KEYWORD, h->usage, h->does));
        }
        return items;
    }
    int story;
    char kind = OperandKind(line, w.number, &story);
    std::string folder = FolderOf(s, p.uri);
    const char *ext = kind == 'g' ? "GDF" : kind == 'p' ? "PAL" : kind == 'i' ? "MID" : NULL;
    if (ext != NULL) {
        for (const std::string &f : FolderFiles(folder, ext))
            items.push_back(Item(f, KIND_FILE, ""));
        if (kind == 'p') items.push_back(Item("NONE", KIND_KEYWORD, "no palette"));
    } else if (kind == 'n') {
        std::vector<std::string> stories = {StoryOf(p.uri)};
        for (const char *e : {"txt", "str"})
            for (const std::string &f : FolderFiles(folder, e)) {
                std::string story = f.substr(0, f.rfind('.'));
                if (std::find(stories.begin(), stories.end(), story) == stories.end())
                    stories.push_back(story);
            }
        std::sort(stories.begin(), stories.end());
        for (const std::string &story : stories)
            items.push_back(Item(story, KIND_MODULE, "story"));
    } else if (kind == 'l') {
        std::string name = story > 0 ? WordOf(line, story) : StoryOf(p.uri);
        std::string uri;
        for (const std::string &label : ScriptLabels(StoryLines(s, p, name, uri)))
            items.push_back(Item(label, KIND_REFERENCE, "label of " + name));
    }
    return items;
}

json Capabilities() {
    return {{"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", true}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"completionProvider", {{"triggerCharacters", {" "}}}}};
}

// Carries out one message; returns 1 once the client has said exit.
int Handle(Server &s, const json &msg) {
    std::string method = msg.value("method", "");
    json id = msg.contains("id") ? msg["id"] : json();
    bool request = msg.contains("id");
    const json params = msg.contains("params") ? msg["params"] : json::object();
    if (method == "exit") return 1;
    if (method == "initialize") {
        s.initialized = 1;
        if (params.contains("initializationOptions") && params["initializationOptions"].is_object())
            s.utf8 = params["initializationOptions"].value("utf8", true) ? 1 : 0;
        Reply(s, id,
              {{"capabilities", Capabilities()},
               {"serverInfo", {{"name", "storycomp"}, {"version", QSK_VERSION}}}});
        return 0;
    }
    if (!s.initialized) {
        if (request) Fail(s, id, NOT_INITIALIZED, "initialize first");
        return 0;
    }
    if (method == "shutdown") {
        s.shutdown = 1;
        Reply(s, id, nullptr);
    } else if (method == "textDocument/didOpen" || method == "textDocument/didChange") {
        std::string uri =
            params.contains("textDocument") ? params["textDocument"].value("uri", "") : "";
        if (uri.empty()) return 0;
        if (method == "textDocument/didOpen")
            s.documents[uri] = params["textDocument"].value("text", "");
        else if (params.contains("contentChanges") && !params["contentChanges"].empty())
            s.documents[uri] = params["contentChanges"].back().value("text", "");
        Diagnose(s, uri);
    } else if (method == "textDocument/didSave") {
        // A saved script changes what the jumps of the others find.
        for (const auto &d : s.documents)
            Diagnose(s, d.first);
    } else if (method == "textDocument/didClose") {
        if (!params.contains("textDocument")) return 0;
        std::string uri = params["textDocument"].value("uri", "");
        s.documents.erase(uri);
        Send(s, {{"jsonrpc", "2.0"},
                 {"method", "textDocument/publishDiagnostics"},
                 {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    } else if (method == "textDocument/definition") {
        Reply(s, id, Definition(s, params));
    } else if (method == "textDocument/hover") {
        Reply(s, id, Hover(s, params));
    } else if (method == "textDocument/completion") {
        Reply(s, id, Completion(s, params));
    } else if (request) {
        Fail(s, id, METHOD_NOT_FOUND, "no method " + method);
    }
    return 0;
}

} // namespace

int LspServe(FILE *in, FILE *out) {
    Server s;
    s.out = out;
    char cwd[4096];
    s.home = getcwd(cwd, sizeof cwd) != NULL ? cwd : ".";
    // Without the conversion every script with Korean in it fails to
    // compile, and says so where its first syllable is.
    JohabOpen();
    std::string body;
    int result = 1;
    while (ReadMessage(in, body) > 0) {
        json msg = json::parse(body, nullptr, false);
        if (msg.is_discarded() || !msg.is_object()) {
            Fail(s, nullptr, PARSE_ERROR, "not a JSON-RPC message");
            continue;
        }
        try {
            if (Handle(s, msg)) {
                result = s.shutdown ? 0 : 1;
                break;
            }
        } catch (const json::exception &e) {
            if (msg.contains("id")) Fail(s, msg["id"], INVALID_PARAMS, e.what());
        }
    }
    JohabClose();
    return result;
}
