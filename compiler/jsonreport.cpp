// The outcome of one compilation as JSON:
//   {"script": "NAME.txt", "story": "NAME.str" or null, "compiled": true,
//    "diagnostics": [{"line": 3, "column": 1, "severity": "warning",
//                     "message": "..."}, ...]}
// A diagnostic without a line (the check that could not keep every record)
// has no "line" or "column".
#include "compiler/jsonreport.h"

#include <nlohmann/json.hpp>

#include "compiler/warnings.h"
#include "pc/dos.h"

using json = nlohmann::ordered_json;

void PrintJsonReport(const COMPILE_t *c, int compiled, const char *written, FILE *out) {
    json diagnostics = json::array();
    if (!compiled && c->errtext[0] != '\0') {
        json d = {{"severity", "error"}, {"message", c->errtext}};
        if (c->errline > 0) {
            d["line"] = c->errline;
            d["column"] = c->errcolumn;
        }
        diagnostics.push_back(d);
    }
    for (long i = 0; i < c->nwarnings; i++)
        diagnostics.push_back({{"line", c->warnings[i].line},
                               {"column", c->warnings[i].column},
                               {"severity", "warning"},
                               {"kind", WARNING_KINDS[c->warnings[i].kind]},
                               {"message", c->warnings[i].text}});
    if (c->nomemory)
        diagnostics.push_back(
            {{"severity", "warning"}, {"message", std::string(_(NOROOM_WARNING))}});
    json report = {{"script", c->txtname},
                   {"story", written != NULL ? json(written) : json(nullptr)},
                   {"compiled", compiled != 0},
                   {"diagnostics", diagnostics}};
    // A script compiled without --utf8 may put bytes in a message that are no
    // UTF-8; JSON text must be, so they are replaced.
    fprintf(out, "%s\n", report.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}
