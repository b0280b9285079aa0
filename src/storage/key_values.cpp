/*
 * Reads and writes Steam's nested key-value text. A Reader turns the text into tokens (braces,
 * quoted or bare words, bracketed conditions) while counting lines for its reasons.
 * parse_key_values keeps a stack of open blocks: it pairs each word with the key before it and
 * folds a block into its parent at the closing brace. find_key_value matches keys with ASCII case
 * folded. key_values_text writes pairs back with every key and value quoted, so the parser reads
 * them again.
 */
#include "storage/key_values.h"

#include <cstddef>
#include <utility>

namespace {

// An open is refused once open.size() exceeds this, and open holds the top level too, so at most
// 64 blocks are ever nested; this also bounds how deep append_pairs recurses on parsed pairs.
constexpr size_t deepest_block = 64;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char lower_ascii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Walks the text token by token, counting lines for the reasons it gives.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    enum class Kind { end, open, close, word, condition };

    // The next token; false with `error` set on a token that cannot end.
    bool next(Kind& kind, std::string& word, std::string& error)
    {
        skip_blanks_and_comments();
        if (at_ == text_.size()) {
            kind = Kind::end;
            return true;
        }
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            kind = c == '{' ? Kind::open : Kind::close;
            return true;
        }
        // A condition runs to the first ']' with no escapes; the newlines inside it are counted so
        // that later reasons keep the right line.
        if (c == '[') {
            const size_t end = text_.find(']', at_);
            if (end == std::string::npos) {
                error = where() + "a condition is not closed";
                return false;
            }
            count_lines(at_, end);
            at_ = end + 1;
            kind = Kind::condition;
            return true;
        }
        kind = Kind::word;
        word.clear();
        // A quote starts a quoted word; any other character starts a bare word, which always takes
        // at least that one character.
        return c == '"' ? quoted(word, error) : bare(word);
    }

    std::string where() const { return "line " + std::to_string(line_) + ": "; }

private:
    void skip_blanks_and_comments()
    {
        while (at_ < text_.size()) {
            // Counted before the blank is skipped; the newline that ends a // comment is left by
            // the inner loop and counted on the next pass.
            if (text_[at_] == '\n')
                ++line_;
            if (is_blank(text_[at_])) {
                ++at_;
            } else if (text_.compare(at_, 2, "//") == 0) {
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else {
                return;
            }
        }
    }

    void count_lines(size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
            if (text_[i] == '\n')
                ++line_;
    }

    bool quoted(std::string& word, std::string& error)
    {
        // Kept so that a quote never closed names the line it opened on, not the end of the text.
        const size_t first_line = line_;
        for (++at_; at_ < text_.size(); ++at_) {
            char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\n')
                ++line_;
            if (c == '\\' && at_ + 1 < text_.size()) {
                const char escaped = text_[at_ + 1];
                if (escaped == '\\' || escaped == '"' || escaped == 'n' || escaped == 't') {
                    ++at_;
                    c = escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
                }
            }
            word += c;
        }
        error = "line " + std::to_string(first_line) + ": a quoted text is not closed";
        return false;
    }

    bool bare(std::string& word)
    {
        // A bare word runs through '[' and "//", so abc//x is one word, not a word and a comment.
        while (at_ < text_.size() && !is_blank(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
               text_[at_] != '"')
            word += text_[at_++];
        return true;
    }

    // The caller's text, held by reference: the Reader must not outlive it.
    const std::string& text_;
    size_t at_ = 0;
    size_t line_ = 1;
};

// Only backslash and quote are escaped; a newline or tab is written raw, and quoted() keeps it raw
// when reading, so the text comes back the same.
void append_quoted(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

void append_pairs(std::string& out, const std::vector<KeyValue>& pairs, size_t depth)
{
    // One more tab per level; a value stands two tabs after its key.
    const std::string indent(depth, '\t');
    for (const KeyValue& pair : pairs) {
        out += indent;
        append_quoted(out, pair.key);
        if (pair.block) {
            out += '\n' + indent + "{\n";
            append_pairs(out, pair.children, depth + 1);
            out += indent + "}\n";
        } else {
            out += "\t\t";
            append_quoted(out, pair.value);
            out += '\n';
        }
    }
}

}  // namespace

bool parse_key_values(const std::string& text, std::vector<KeyValue>& pairs, std::string& error)
{
    Reader reader(text);
    // The open blocks, outermost first; the top level is the first.
    std::vector<std::vector<KeyValue>> open(1);
    // open_keys[i] names the block held in open[i + 1], so it is always one shorter than open.
    std::vector<std::string> open_keys;
    std::string key;
    // True between a key and what follows it: a word then completes a pair, and a '{' opens a
    // block.
    bool have_key = false;
    for (;;) {
        Reader::Kind kind;
        std::string word;
        if (!reader.next(kind, word, error))
            return false;
        switch (kind) {
        case Reader::Kind::end:
            if (have_key) {
                error = reader.where() + "the key \"" + key + "\" has no value";
                return false;
            }
            if (open.size() > 1) {
                error = reader.where() + "the block \"" + open_keys.back() + "\" is not closed";
                return false;
            }
            pairs = std::move(open.front());
            return true;
        case Reader::Kind::condition:
            if (have_key) {
                error = reader.where() + "a condition stands where the value of \"" + key + "\" should";
                return false;
            }
            break;  // it qualifies what came before it; every pair is kept
        case Reader::Kind::word:
            if (have_key) {
                KeyValue pair;
                pair.key = std::move(key);
                pair.value = std::move(word);
                open.back().push_back(std::move(pair));
                have_key = false;
            } else {
                key = std::move(word);
                have_key = true;
            }
            break;
        case Reader::Kind::open:
            if (!have_key) {
                error = reader.where() + "a block has no key";
                return false;
            }
            if (open.size() > deepest_block) {
                error = reader.where() + "blocks are nested too deep";
                return false;
            }
            open_keys.push_back(std::move(key));
            open.emplace_back();
            have_key = false;
            break;
        case Reader::Kind::close:
            if (have_key) {
                error = reader.where() + "the key \"" + key + "\" has no value";
                return false;
            }
            if (open.size() == 1) {
                error = reader.where() + "a block is closed that was never opened";
                return false;
            }
            // The children are moved out before the pops, then the block joins the level that is
            // now innermost: for a { b c } the top level gets one block a holding the pair b = c.
            KeyValue block;
            block.key = std::move(open_keys.back());
            block.block = true;
            block.children = std::move(open.back());
            open_keys.pop_back();
            open.pop_back();
            open.back().push_back(std::move(block));
            break;
        }
    }
}

const KeyValue* find_key_value(const std::vector<KeyValue>& pairs, const std::string& key)
{
    for (const KeyValue& pair : pairs) {
        // Keys are compared byte by byte, so only keys of the same length can match.
        if (pair.key.size() != key.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < key.size() && same; ++i)
            same = lower_ascii(pair.key[i]) == lower_ascii(key[i]);
        if (same)
            return &pair;
    }
    return nullptr;
}

std::string key_value_text(const std::vector<KeyValue>& pairs, const std::string& key)
{
    const KeyValue* pair = find_key_value(pairs, key);
    return pair != nullptr && !pair->block ? pair->value : std::string();
}

std::string key_values_text(const std::vector<KeyValue>& pairs)
{
    std::string out;
    append_pairs(out, pairs, 0);
    return out;
}
