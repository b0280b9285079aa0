/*
 * Turns journal steps and listing entries into checked text lines and parses them back. line_of
 * escapes each field, ends every field with a tab and then appends a 32-bit FNV-1a hash of all
 * that text as eight hex digits. checked_lines splits the text at line breaks, compares each
 * line's hash and unescapes its fields. read_journal_text and read_listing_text then check the
 * field count, the kind and the numbers. A damaged journal record is skipped and flagged as torn,
 * while a listing stops at its first damaged line.
 */
#include "loader/windows/deploy_journal.h"

#include <cstdio>

namespace {

// Indexed by StepKind's value in both directions, so it must follow the enum's order.
const char* const kind_names[] = {"begin", "folder", "aside", "link", "copy", "laid", "laid-in", "undo", "swap"};

std::string escaped(const std::string& field)
{
    std::string text;
    text.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        default: text += c;
        }
    }
    return text;
}

// Accepts only the four escapes that escaped writes; a lone trailing backslash or any other escape
// fails, and that marks the whole line as damaged.
bool unescaped(const std::string& text, std::string& field)
{
    field.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            field += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\': field += '\\'; break;
        case 't': field += '\t'; break;
        case 'n': field += '\n'; break;
        case 'r': field += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// FNV-1a: enough to tell a whole record from a torn or garbled one.
std::string check_of(const std::string& text)
{
    // These are the 32-bit FNV offset basis and prime, and the multiply wraps modulo 2^32.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    char buffer[9];
    // Eight hex digits plus the terminator fill the buffer exactly.
    std::snprintf(buffer, sizeof buffer, "%08x", hash);
    return buffer;
}

// For example, fields {"F","a","3","7"} become "F\ta\t3\t7\t", then its check and "\n". Because of
// the trailing tab, the check always follows the last tab.
std::string line_of(const std::vector<std::string>& fields)
{
    std::string text;
    for (const std::string& field : fields) {
        text += escaped(field);
        text += '\t';
    }
    return text + check_of(text) + "\n";
}

// The fields of each whole line of `text` that passes its check. A line
// that does not (and an unfinished last line) makes the result false; with
// `skip_damaged` the lines after it are still read, else reading stops.
bool checked_lines(const std::string& text, std::vector<std::vector<std::string>>& lines, bool skip_damaged)
{
    bool whole = true;
    size_t start = 0;
    while (start < text.size()) {
        // A last line with no break (a torn write) ends the read with false, even with
        // skip_damaged; the lines before it are kept.
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return false;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The hashed part includes the last tab, as it does in line_of. A line with no tab at all
        // fails.
        const size_t last_tab = line.rfind('\t');
        bool good = last_tab != std::string::npos &&
                    check_of(line.substr(0, last_tab + 1)) == line.substr(last_tab + 1);
        std::vector<std::string> fields;
        // Every field before last_tab ends in a tab, so each find succeeds, and the loop stops
        // once it passes the last tab.
        for (size_t field_start = 0; good && field_start <= last_tab;) {
            const size_t tab = line.find('\t', field_start);
            std::string field;
            good = unescaped(line.substr(field_start, tab - field_start), field);
            fields.push_back(field);
            field_start = tab + 1;
        }
        if (good) {
            lines.push_back(fields);
            continue;
        }
        whole = false;
        if (!skip_damaged)
            return false;
    }
    return whole;
}

bool number(const std::string& text, std::uint64_t& value)
{
    // Digits only, at most 20 of them, which is the length of the largest uint64. Signs, spaces
    // and empty text are refused.
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

bool signed_number(const std::string& text, std::int64_t& value)
{
    // Only a leading minus is taken, so "-" alone fails because what follows it is empty.
    const bool negative = !text.empty() && text[0] == '-';
    std::uint64_t magnitude = 0;
    if (!number(negative ? text.substr(1) : text, magnitude))
        return false;
    value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

}  // namespace

std::string journal_record(const JournalStep& step)
{
    // Eight fields in a fixed order, with numbers in decimal; read_journal_text expects exactly
    // this count and these positions.
    return line_of({kind_names[static_cast<int>(step.kind)], step.path, step.source, step.game_folder,
                    std::to_string(step.size), std::to_string(step.time), std::to_string(step.volume),
                    std::to_string(step.file)});
}

std::vector<JournalStep> read_journal_text(const std::string& text, bool& torn)
{
    // A record damaged in the middle leaves the whole ones after it
    // readable: each undo step checks the disk before it acts anyway.
    std::vector<std::vector<std::string>> lines;
    // Damaged lines are skipped, not fatal; torn reports them and an unfinished last line.
    torn = !checked_lines(text, lines, true);
    std::vector<JournalStep> steps;
    for (const std::vector<std::string>& fields : lines) {
        JournalStep step;
        bool known = false;
        for (int kind = 0; kind < static_cast<int>(sizeof kind_names / sizeof *kind_names); ++kind) {
            if (!fields.empty() && fields[0] == kind_names[kind]) {
                step.kind = static_cast<StepKind>(kind);
                known = true;
            }
        }
        // A record with a good check but an unknown kind, a wrong field count or a bad number is
        // dropped and also sets torn.
        if (!known || fields.size() != 8 || !number(fields[4], step.size) || !signed_number(fields[5], step.time) ||
            !number(fields[6], step.volume) || !number(fields[7], step.file)) {
            torn = true;
            continue;
        }
        step.path = fields[1];
        step.source = fields[2];
        step.game_folder = fields[3];
        steps.push_back(step);
    }
    return steps;
}

std::string listing_text(const std::vector<ListedEntry>& entries)
{
    std::string text;
    for (const ListedEntry& entry : entries)
        text += line_of({entry.folder ? "D" : "F", entry.path, std::to_string(entry.size), std::to_string(entry.time)});
    return text;
}

bool read_listing_text(const std::string& text, std::vector<ListedEntry>& entries)
{
    // Strict: a game file missing from the listing would pass for one the
    // game created, and move out of the game folder.
    std::vector<std::vector<std::string>> lines;
    // With skip_damaged false, reading stops at the first damaged or unfinished line.
    bool whole = checked_lines(text, lines, false);
    for (const std::vector<std::string>& fields : lines) {
        ListedEntry entry;
        if (fields.size() != 4 || (fields[0] != "D" && fields[0] != "F") || !number(fields[2], entry.size) ||
            !signed_number(fields[3], entry.time))
            return false;
        entry.folder = fields[0] == "D";
        entry.path = fields[1];
        entries.push_back(entry);
    }
    return whole;
}
