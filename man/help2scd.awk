# A program's --help text as scdoc, one part of it at a time:
#   awk -v part=PART -f help2scd.awk HELPFILE
# PART is synopsis (the usage line), summary (the lines after it up to the
# first blank line), options (everything else, but the exit status) or
# status (the paragraph from the line that begins "exit status:").
# Option lines ("  --name VALUE   what it does") become list entries, a line
# of its own ending in ":" a subsection, other indented lines a literal
# block, the rest paragraphs, each begun with a capital.
function esc(s) {
    gsub(/\\/, "\\\\", s)
    gsub(/\*/, "\\*", s)
    gsub(/_/, "\\_", s)
    return s
}
function capital(s) {
    return toupper(substr(s, 1, 1)) substr(s, 2)
}
function flush() {
    if (inblock) print "```\n"
    inblock = 0
    if (n == 0) return
    if (n == 1 && para[1] ~ /:$/ && part == "options") {
        print "## " capital(substr(para[1], 1, length(para[1]) - 1))
    } else {
        for (i = 1; i <= n; i++) print esc(i == 1 ? capital(para[i]) : para[i])
    }
    print ""
    n = 0
}
NR == 1 {
    if (part == "synopsis") {
        sub(/^usage: /, "")
        name = $1
        $1 = ""
        print "*" name "*" esc($0)
    }
    section = "summary"
    next
}
section == "summary" {
    if ($0 == "") {
        if (part == "summary" && last !~ /[.:;!?]$/) print "."
        section = "body"
        next
    }
    if (part == "summary") printf "%s%s", (last == "" ? "" : "\n"), esc(last == "" ? capital($0) : $0)
    last = $0
    next
}
tolower($0) ~ /^exit status:/ { flush(); section = "status" }
section == "status" {
    if ($0 == "") { section = "body"; next }
    if (part == "status") {
        line = $0
        if (tolower(line) ~ /^exit status: /) {
            line = substr(line, 14)
            line = toupper(substr(line, 1, 1)) substr(line, 2)
        }
        print esc(line)
    }
    next
}
part != "options" { next }
$0 == "" { flush(); next }
/^  +-/ {
    flush()
    line = $0
    sub(/^ +/, "", line)
    # The option and its value name, then two blanks or more, then the help.
    if (match(line, /  +/)) {
        left = substr(line, 1, RSTART - 1)
        text = substr(line, RSTART + RLENGTH)
    } else {
        left = line
        text = ""
    }
    split(left, w, " ")
    entry = "*" esc(w[1]) "*"
    for (i = 2; i in w; i++) entry = entry " _" esc(w[i]) "_"
    delete w
    print entry
    if (text != "") print "\t" esc(text)
    print ""
    next
}
/^  / {
    if (n > 0) flush()
    if (!inblock) print "```"
    inblock = 1
    print $0
    next
}
{ para[++n] = $0 }
END { flush() }
