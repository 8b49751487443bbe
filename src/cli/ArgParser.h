// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

// The pieces every command's parser shares.

inline std::string Quoted(const std::string& s) {
    return "«" + s + "»";
}

// Splits "--opt=value"; the value is then bound to the option.
struct Arg {
    std::string name;
    std::optional<std::string> inlineValue;
};

inline Arg SplitArg(const std::string& a) {
    if (a.rfind("--", 0) == 0) {
        if (const auto eq = a.find('='); eq != std::string::npos) {
            return {a.substr(0, eq), a.substr(eq + 1)};
        }
    }
    return {a, std::nullopt};
}

// A switch takes no value: "--json=yes" is refused, not read as "--json".
inline std::string SwitchError(const Arg& a) {
    return a.inlineValue ? a.name + " не принимает значения" : std::string();
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : m_args(args) {}

    bool Done() const { return m_next >= m_args.size(); }
    Arg Next() { return SplitArg(m_args[m_next++]); }

    // The option's value: the inline one or the next argument, whatever it looks like
    // ("-5" is a value of --low).
    std::optional<std::string> Value(const Arg& arg) {
        if (arg.inlineValue) {
            return arg.inlineValue;
        }
        if (Done()) {
            m_error = "для " + arg.name + " нужно значение";
            return std::nullopt;
        }
        return m_args[m_next++];
    }

    std::string m_error;

private:
    const std::vector<std::string>& m_args;
    std::size_t m_next = 0;
};
