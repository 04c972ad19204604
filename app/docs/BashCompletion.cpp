/*
 * Generates a bash completion script by filling the placeholders of a fixed template. The option
 * table supplies the options and those that take a value, and the simulator's own item list
 * supplies the fault names, so the script follows both when they change.
 */
#include "BashCompletion.h"

#include "sim/instrument/SimSettings.h"

namespace {

// What the script does, with @FUNCTION@, @PROGRAM@, @OPTIONS@, @VALUES@ and
// @FAULTS@ to fill in. It splits the line at blanks itself: bash's own words
// are split at '=' and ':' too, and a reply replaces only what follows the
// last of them, so that much of the word is taken off each candidate.
constexpr const char* kScript = R"(# bash completion for @PROGRAM@, written by tessaly-docs from its option table

@FUNCTION@()
{
    local line=${COMP_LINE:0:COMP_POINT} cur= prev=
    local -a words candidates=()
    COMPREPLY=()
    read -ra words <<<"$line"
    local count=${#words[@]}
    if [[ $line =~ [[:space:]]$ ]]; then
        ((count > 0)) && prev=${words[count - 1]}
    else
        ((count > 0)) && cur=${words[count - 1]}
        ((count > 1)) && prev=${words[count - 2]}
    fi
    case " @VALUES@ " in
    *" $prev "*)
        if [[ $prev == --log ]]; then
            compopt -o filenames
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        fi
        return
        ;;
    esac
    case $cur in
    --log=*)
        compopt -o filenames
        local file
        while IFS= read -r file; do
            candidates+=("--log=$file")
        done < <(compgen -f -- "${cur#--log=}")
        ;;
    --simulate=*)
        local faults=${cur#--simulate=} given=
        [[ $faults == *,* ]] && given=${faults%,*},
        # No value is offered: a number, or a version.
        [[ ${faults##*,} == *=* ]] && return
        local fault
        for fault in @FAULTS@; do
            candidates+=("--simulate=$given$fault")
        done
        compopt -o nospace
        ;;
    *)
        candidates=(@OPTIONS@)
        ;;
    esac
    local keep=${cur%"${cur##*[=:]}"} candidate
    for candidate in "${candidates[@]}"; do
        [[ $candidate == "$cur"* ]] && COMPREPLY+=("${candidate#"$keep"}")
    done
    if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace
    fi
}
complete -F @FUNCTION@ @PROGRAM@
)";

// The search goes on behind the inserted value, so a value that contains its own placeholder
// cannot make the loop endless.
void Replace(std::string* text, const std::string& placeholder, const std::string& value)
{
    for (size_t at = text->find(placeholder); at != std::string::npos; at = text->find(placeholder, at + value.size()))
        text->replace(at, placeholder.size(), value);
}

// The single blank between words matters to the script, which looks for the previous word with a
// blank on each side: two blanks in a row would match an empty previous word and end the
// completion early.
std::string Joined(const std::vector<std::string>& words)
{
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

}  // namespace

std::string BashCompletion(const DocumentedProgram& program)
{
    std::vector<std::string> options;
    std::vector<std::string> valued;
    // Options go to the list offered as candidates; valued ones also go to the list after which
    // the script offers no options, since the next word is their value. An option with an optional
    // value is left out of that second list, because the word after it is not its value, and is
    // offered both bare and with '='. The type is tested before the value's first character is
    // read, so a switch needs no value text.
    for (const CommandLineOption* option : DocumentedOptions(program)) {
        const std::string name = std::string("--") + option->longName;
        if (option->shortName)
            options.push_back(std::string("-") + option->shortName);
        options.push_back(name);
        // The one option whose value may be left out is written with '='.
        if (option->type == wxCMD_LINE_OPTION && option->value[0] == '[')
            options.push_back(name + "=");
        else if (option->type == wxCMD_LINE_OPTION)
            valued.push_back(name);
    }
    // An item that takes a value ends in '=', at which the script stops offering items until the
    // next comma.
    std::vector<std::string> faults;
    for (const Sim::SimFaultItem& item : Sim::SimFaultItems())
        faults.push_back(item.name + (item.valueHint.empty() ? "" : "="));

    // Hyphens become underscores to give a plain shell identifier: tessaly-os-update becomes
    // _tessaly_os_update.
    std::string function = "_" + program.name;
    for (char& character : function)
        if (character == '-')
            character = '_';
    std::string script = kScript;
    // Each placeholder is replaced wherever it occurs; the function's name, for one, stands both
    // at its definition and in the complete command.
    Replace(&script, "@FUNCTION@", function);
    Replace(&script, "@PROGRAM@", program.name);
    Replace(&script, "@OPTIONS@", Joined(options));
    Replace(&script, "@VALUES@", Joined(valued));
    Replace(&script, "@FAULTS@", Joined(faults));
    return script;
}
