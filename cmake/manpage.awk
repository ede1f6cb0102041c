# Turns a program's --help text into the sections of its man page and fills them into a roff
# template. Usage:
#   awk -v prog=NAME -v version=V -f manpage.awk HELP [EXTRA] TEMPLATE
# HELP is the --help text; EXTRA (optional) the usage of a second mode ("usage: NAME --mode ..."
# then its description). In TEMPLATE, @VERSION@ becomes the version and lines holding only
# @SYNOPSIS@, @SECTIONS@, @EXTRA_SYNOPSIS@ or @EXTRA@ the synopsis, the help's sections, the
# second mode's synopsis and its description (a sentence for the template to go on from).
#
# The help's layout: "usage: PROG ..." (continued by lines indented past "usage: PROG"); a line at
# the margin ending in ":" heads a list; a list entry is indented two spaces, its description
# starts at a fixed column (continued by lines indented to that column, or by a further part of
# the entry's head indented less); any other line at the margin is a paragraph, "exit status:"
# the exit status section.

function rtrim(s) { sub(/[ \t]+$/, "", s); return s }
function ltrim(s) { sub(/^[ \t]+/, "", s); return s }
function indent(s) { match(s, /^ */); return RLENGTH }

# roff escapes: backslashes, the minus of every option, a leading period or quote.
function esc(s,    out, c, prev, i, opt) {
    gsub(/\\/, "\\e", s)
    out = ""
    prev = " "
    opt = 0  # within an option's name, every hyphen is a minus
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "-" && (opt || prev ~ /[ [(|,=\/-]/ || i == 1)) { out = out "\\-"; opt = 1 }
        else { out = out c; if (c !~ /[A-Za-z0-9]/) opt = 0 }
        prev = c
    }
    if (out ~ /^[.']/) out = "\\&" out
    return out
}

# Roff for a description: one filled paragraph, each sentence about another option on its own line.
function desc(text,    n, parts, i, out) {
    n = split(text, parts, "\n")
    out = ""
    for (i = 1; i <= n; i++) {
        if (parts[i] == "") continue
        if (out != "" && parts[i] ~ /^(-|\001)/) out = out "\n.br"
        if (parts[i] ~ /^\001/) {
            # a further part of the entry with its own description
            split(substr(parts[i], 2), sub_, "\002")
            out = out (out == "" ? "" : "\n") "\\fB" esc(sub_[1]) "\\fR " esc(sub_[2])
        } else {
            out = out (out == "" ? "" : "\n") esc(parts[i])
        }
    }
    return out
}

function flush_entry() {
    if (head == "") return
    body = body pending ".TP\n\\fB" esc(head) "\\fR\n" desc(text) "\n"
    head = ""
    text = ""
    pending = ""
}

function flush_para() {
    if (para == "") return
    if (para_kind == "exit") {
        n = split(para, items, /; */)
        body = body ".SH EXIT STATUS\n"
        for (i = 1; i <= n; i++) {
            code = items[i]
            sub(/ .*/, "", code)
            rest = items[i]
            sub(/^[^ ]* /, "", rest)
            body = body ".TP\n.B " code "\n" esc(rest) "\n"
        }
    } else {
        body = body ".PP\n" desc(para) "\n"
    }
    para = ""
}

function add(text_, line) { return text_ == "" ? line : text_ "\n" line }

# A section title from a list heading: "common options" -> "Common options".
function title(s) { return toupper(substr(s, 1, 1)) substr(s, 2) }

# Synopsis lines: the program's name in bold, the rest as it stands.
function synopsis(line,    rest) {
    rest = line
    sub(/^[^ ]* /, "", rest)
    return ".br\n\\fB" prog "\\fR " esc(rest) "\n"
}

FILENAME == ARGV[1] {
    help[++nhelp] = $0
    next
}
FILENAME == ARGV[2] && ARGC == 4 {
    extra[++nextra] = $0
    next
}

# First the help text, converted once, at the template's first line.
FNR == 1 && !converted {
    converted = 1
    # The description column: the most common indentation of continued descriptions.
    for (i = 1; i <= nhelp; i++) {
        k = indent(help[i])
        if (k >= 10 && k < length(help[i])) count[k]++
    }
    col = 0
    for (k in count)
        if (col == 0 || count[k] > count[col]) col = k + 0
    options_open = 0
    mode = ""
    for (i = 1; i <= nhelp; i++) {
        line = rtrim(help[i])
        k = indent(line)
        if (line == "") {
            flush_entry(); flush_para(); continue
        }
        if (tolower(line) ~ /^usage: /) {
            usage = line
            sub(/^[Uu]sage: */, "", usage)
            sub(/^[^ ]*/, prog, usage)
            cont = length("usage: ") + length(prog) + 1
            syn = syn synopsis(usage)
            while (i < nhelp && indent(help[i + 1]) == cont && help[i + 1] != "") {
                i++
                syn = syn esc(ltrim(rtrim(help[i]))) "\n"
            }
            mode = "list"
            pending = ".SH COMMANDS\n"  # when entries follow
            continue
        }
        if (k == 0 && mode == "para" && para_kind == "text" && line !~ /:$/ && tolower(line) !~ /^exit status: /) {
            para = para " " line
            continue
        }
        if (k == 0) {
            flush_entry(); flush_para()
            was_pending = pending
            pending = ""
            if (line ~ /:$/) {
                heading = substr(line, 1, length(line) - 1)
                if (tolower(heading) ~ /option/) {
                    if (!options_open) body = body ".SH OPTIONS\n"
                    options_open = 1
                    if (tolower(heading) != "options") body = body ".SS " esc(title(heading)) "\n"
                } else {
                    body = body ".SH " toupper(esc(heading)) "\n"
                }
                mode = "list"
            } else if (tolower(line) ~ /^exit status: /) {
                para_kind = "exit"
                para = substr(line, length("exit status: ") + 1)
                mode = "para"
            } else if (mode == "list" && was_pending != "" && body == "") {
                # the program's one-line description right after its usage: the page's NAME
                # and DESCRIPTION say it
                pending = ""
            } else {
                para_kind = "text"
                para = line
                mode = "para"
            }
            continue
        }
        if (mode == "para") {
            para = para " " ltrim(line)
            continue
        }
        # A list line: its head part (before the column) and its description part.
        if (col > 0) {
            if (k >= col) { h = ""; d = ltrim(line) }
            else if (length(line) > col && substr(line, col, 1) == " " && substr(line, col + 1, 1) != " ") {
                h = rtrim(substr(line, 1, col)); d = substr(line, col + 1)
            } else { h = line; d = "" }
        } else if (match(line, /[^ ]  +[^ ]/)) {
            h = substr(line, 1, RSTART); d = ltrim(substr(line, RSTART + 1))
        } else { h = line; d = "" }
        h = ltrim(h)
        if (h != "" && k == 2) { flush_entry(); head = h }
        else if (h != "" && d != "" && text != "") { text = add(text, "\001" h "\002" d); continue }
        else if (h != "") head = head " " h
        if (d != "") text = add(text, d)
    }
    flush_entry(); flush_para()
    # The second mode: its synopsis, and its description as a paragraph.
    for (i = 1; i <= nextra; i++) {
        line = rtrim(extra[i])
        if (tolower(line) ~ /^usage: /) {
            usage = line
            sub(/^[Uu]sage: */, "", usage)
            esyn = esyn synopsis(usage)
            cont = indent(extra[i + 1])
            while (i < nextra && indent(extra[i + 1]) > 2) {
                i++
                esyn = esyn esc(ltrim(rtrim(extra[i]))) "\n"
            }
        } else if (line != "") {
            etext = add(etext, ltrim(line))
        }
    }
}

{
    if ($0 == "@SYNOPSIS@") { printf "%s", syn; next }
    if ($0 == "@SECTIONS@") { printf "%s", body; next }
    if ($0 == "@EXTRA_SYNOPSIS@") { printf "%s", esyn; next }
    if ($0 == "@EXTRA@") { if (etext != "") printf "%s\n", desc(etext); next }
    line = $0
    gsub(/@VERSION@/, version, line)
    print line
}
