/*
 * Decides from a fragment program's text alone whether its one output can be taken to have alpha
 * exactly 1. The source is first cut into tokens, which gives up at once on directives that could
 * change the meaning of the rest. One pass over the tokens then finds the single output
 * declaration, and a second checks each statement that starts with the output's name. No GLSL is
 * really parsed: a form that is not recognised answers false.
 */
#include "engine/shaders/ProgramFacts.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The casts matter: the <cctype> functions are undefined for negative values, which a plain char
// may hold for bytes above 127.
bool identifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identifierPart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The source's tokens (identifiers, numbers, operators), without comments; false when the source
// holds a preprocessor directive other than #version or a comment that never ends.
bool tokenize(std::string_view source, std::vector<std::string_view>& tokens) {
    // The first match wins, so the three-character operators lead: "<<=" would otherwise come out
    // as "<<" and "=".
    constexpr std::array<std::string_view, 21> Operators = {"<<=", ">>=", "==", "!=", "<=", ">=", "+=",
                                                           "-=",  "*=",  "/=", "%=", "&=", "|=", "^=",
                                                           "&&",  "||",  "^^", "++", "--", "<<", ">>"};
    // Spaces and comments leave this set, so an indented # still counts as a directive.
    bool lineStart = true;
    size_t i = 0;
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (source.substr(i, 2) == "//") {
            while (i < source.size() && source[i] != '\n') ++i;
        } else if (source.substr(i, 2) == "/*") {
            const size_t end = source.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else if (c == '#' && lineStart) {
            size_t end = source.find('\n', i);
            if (end == std::string_view::npos) end = source.size();
            std::string_view directive = source.substr(i + 1, end - i - 1);
            while (!directive.empty() && std::isspace(static_cast<unsigned char>(directive.front())))
                directive.remove_prefix(1);
            if (!directive.starts_with("version")) return false;  // a macro could rename or hide anything
            i = end;
        } else {
            lineStart = false;
            size_t length = 1;
            if (identifierStart(c)) {
                while (i + length < source.size() && identifierPart(source[i + length])) ++length;
            } else if (digit(c) || (c == '.' && i + 1 < source.size() && digit(source[i + 1]))) {
                while (i + length < source.size()) {
                    const char d = source[i + length];
                    // A sign belongs to the number only right after an exponent letter: "1.0e-3"
                    // is one token, while "1.0-x" ends at the minus.
                    const bool exponentSign = (d == '+' || d == '-') && (source[i + length - 1] == 'e' || source[i + length - 1] == 'E');
                    if (!identifierPart(d) && d != '.' && !exponentSign) break;
                    ++length;
                }
            } else {
                for (std::string_view op : Operators)
                    if (source.substr(i, op.size()) == op) {
                        length = op.size();
                        break;
                    }
            }
            // The tokens are views into the source, which must outlive them.
            tokens.push_back(source.substr(i, length));
            i += length;
        }
    }
    return true;
}

// The literal one: 1, 1., 1.0, 1.00 ...
bool literalOne(std::string_view token) {
    // "10", "1e0" and "1.0f" are all refused.
    if (token.empty() || token.front() != '1') return false;
    token.remove_prefix(1);
    if (token.empty()) return true;
    if (token.front() != '.') return false;
    token.remove_prefix(1);
    for (char c : token)
        if (c != '0') return false;
    return true;
}

// Whether the tokens from `at` are `= vec4 ( a , ... , 1 ) ;` with two or more arguments; `at` moves
// past the statement.
bool opaqueAssignment(const std::vector<std::string_view>& tokens, size_t& at) {
    // False past the last token, so a statement cut short fails without reading out of range.
    auto is = [&](size_t k, std::string_view text) { return k < tokens.size() && tokens[k] == text; };
    if (!is(at, "=") || !is(at + 1, "vec4") || !is(at + 2, "(")) return false;
    int depth = 1;
    int arguments = 1;
    size_t lastStart = at + 3;
    size_t k = at + 3;
    for (; k < tokens.size() && depth > 0; ++k) {
        if (tokens[k] == "(") ++depth;
        if (tokens[k] == ")") --depth;
        // Commas of nested calls, as in `vec4(mix(a, b, t), 1.0)`, sit at depth 2 and separate no
        // arguments here.
        if (depth == 1 && tokens[k] == ",") {
            ++arguments;
            lastStart = k + 1;
        }
    }
    if (depth != 0) return false;
    const size_t close = k - 1;  // the constructor's closing parenthesis
    // The last argument must be a single token, so `1.0 - a` fails. For `= vec4 ( c , 1.0 ) ;`
    // from 0, lastStart is 5 and close 6, and `at` becomes 8.
    if (arguments < 2 || close != lastStart + 1 || !literalOne(tokens[lastStart]) || !is(close + 1, ";")) return false;
    at = close + 2;
    return true;
}

}  // namespace

bool writesOnlyOpaque(std::string_view fragmentSource) {
    std::vector<std::string_view> tokens;
    if (!tokenize(fragmentSource, tokens)) return false;
    // The one output: `out vec4 NAME ;`.
    std::string_view output;
    size_t declaration = 0;
    int outputs = 0;
    for (size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k] == "discard") return false;
        // The closing ";" tells a global output from a function's `out vec4` parameter, which is
        // followed by "," or ")".
        if (tokens[k] == "out" && k + 3 < tokens.size() && tokens[k + 1] == "vec4" && tokens[k + 3] == ";" &&
            identifierStart(tokens[k + 2].front())) {
            output = tokens[k + 2];
            declaration = k + 2;
            ++outputs;
        }
    }
    if (outputs != 1) return false;
    int assignments = 0;
    for (size_t k = 0; k < tokens.size();) {
        if (tokens[k] != output || k == declaration) {
            ++k;
            continue;
        }
        // A statement of its own: after the end of another one, a block, or a condition.
        const std::string_view before = k > 0 ? tokens[k - 1] : std::string_view(";");
        // A redeclaration such as `vec4 NAME` fails here, as its name follows a type.
        if (before != ";" && before != "{" && before != "}" && before != ")" && before != "else") return false;
        ++k;
        // On success k already stands past the semicolon, so the loop has no step of its own.
        if (!opaqueAssignment(tokens, k)) return false;
        ++assignments;
    }
    // An output that is never assigned proves nothing.
    return assignments > 0;
}
