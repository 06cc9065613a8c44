// storycomp --lsp: the checker in the author's editor, a language server
// over standard input and output (JSON-RPC, as the Language Server Protocol
// frames it).
#pragma once

#include <cstdio>

// Serves requests from `in` until the client says exit. 0 after an exit that
// followed a shutdown request, 1 otherwise (the input ended or broke).
int LspServe(FILE *in, FILE *out);
