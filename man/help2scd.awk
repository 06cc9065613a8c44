# A program's --help text as scdoc, one part of it at a time:
#   awk -v part=PART -f help2scd.awk HELPFILE
# PART is synopsis (the usage line and the indented lines that go on with
# it), summary (the lines after it up to the first blank line), options
# (everything else but the exit status) or status (the paragraph from the
# line that begins "exit status:"), in English or in Korean.
# In the options, an entry line ("  --name VALUE   what it does", or an
# argument "  NAME   what it is") becomes a list entry, and lines indented
# further that follow it go on with its text; a line of its own ending in ":"
# becomes a subsection, other indented lines a literal block, the rest
# paragraphs, each begun with a capital.
function esc(s) {
    gsub(/\\/, "\\\\", s)
    gsub(/\*/, "\\*", s)
    gsub(/_/, "\\_", s)
    # A line that begins as a table row does in scdoc ([, | or :) is text here.
    sub(/^[[|:]/, "\\\\&", s)
    return s
}
function capital(s) {
    return toupper(substr(s, 1, 1)) substr(s, 2)
}
function trim(s) {
    sub(/^ +/, "", s)
    return s
}
function flush() {
    if (inentry) print ""
    inentry = 0
    if (inblock) print "```\n"
    inblock = 0
    if (n == 0) return
    if (n == 1 && para[1] ~ /:$/) {
        print "## " capital(substr(para[1], 1, length(para[1]) - 1))
    } else {
        for (i = 1; i <= n; i++) print esc(i == 1 ? capital(para[i]) : para[i])
    }
    print ""
    n = 0
}
NR == 1 {
    sub(/^(usage|사용법): /, "")
    name = $1
    $1 = ""
    synopsis = "*" name "*" esc($0)
    section = "synopsis"
    next
}
section == "synopsis" && /^ / {
    synopsis = synopsis " " esc(trim($0))
    next
}
section == "synopsis" {
    if (part == "synopsis") print synopsis
    section = "summary"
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
tolower($0) ~ /^exit status:/ || /^종료 상태:/ { flush(); section = "status" }
section == "status" {
    if ($0 == "") { section = "body"; next }
    if (part == "status") {
        line = $0
        if (tolower(line) ~ /^exit status: /) line = capital(substr(line, 14))
        sub(/^종료 상태: /, "", line)
        print esc(line)
    }
    next
}
part != "options" { next }
$0 == "" { flush(); next }
inentry && /^     / {
    print "\t" esc(trim($0))
    next
}
/^  +-/ || /^  +[A-Z][A-Z0-9.]*  / {
    flush()
    line = trim($0)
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
    inentry = 1
    next
}
/^  / {
    if (n > 0 || inentry) flush()
    if (!inblock) print "```"
    inblock = 1
    print $0
    next
}
{
    if (inentry || inblock) flush()
    para[++n] = $0
}
END {
    if (section == "synopsis" && part == "synopsis") print synopsis
    flush()
}
