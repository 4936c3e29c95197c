/*
 * Turns a printf-like argument format into a Java method signature and calls static Java methods
 * with it. The constructor builds the class path and signature and looks the method up once. After
 * that invoke() refuses a call whose format was unreadable or whose argument count differs, and
 * hands the rest to the Java bridge.
 */
#include "services/JavaBind.h"

#include "engine/base/Log.h"

namespace {

struct Token {
    std::string_view text;
    std::string_view code;
};
// The codes are JNI type codes. No token is the beginning of another, so at most one matches at
// any position.
constexpr Token kTokens[] = {
    {"%b", "Z"}, {"%d", "I"}, {"%f", "F"}, {"%c", "C"}, {"%s", "Ljava/lang/String;"}, {"void", "V"},
};

} // namespace

std::optional<std::string> JavaBind::argumentCodes(std::string_view format)
{
    std::string codes;
    while (!format.empty()) {
        const Token* match = nullptr;
        for (const Token& token : kTokens)
            if (format.substr(0, token.text.size()) == token.text)
                match = &token;
        if (!match)
            return std::nullopt;
        // "void" stands for no arguments at all.
        if (match->text != "void")
            codes += match->code;
        format.remove_prefix(match->text.size());
    }
    // An empty format gives an empty string, not nullopt: it describes a valid method without
    // arguments.
    return codes;
}

std::string JavaBind::classPathOf(std::string_view package, std::string_view className)
{
    std::string path(package);
    for (char& c : path)
        if (c == '.')
            c = '/';
    if (!path.empty())
        path += '/';
    path += className;
    return path;
}

JavaBind::JavaBind(std::string_view package, std::string_view className, std::string_view method,
                   std::string_view format, Returns returns)
    : m_classPath(classPathOf(package, className)), m_method(method), m_format(format)
{
    const std::optional<std::string> codes = argumentCodes(format);
    if (!codes) {
        engine::log("JavaBind: unknown argument format [%s] of %s.%s; the method counts as not found", m_format.c_str(),
                    m_classPath.c_str(), m_method.c_str());
        return;
    }
    m_valid = true;
    // Each accepted token but "void" has one percent sign, so "%s%d" counts 2 and "void" counts 0.
    for (size_t i = 0; i < format.size(); ++i)
        m_arguments += format[i] == '%' ? 1 : 0;
    m_signature = "(" + *codes + ")" + (returns == Returns::Bool ? "Z" : "V");
    // m_found keeps the answer of this moment; invoke() tests m_valid instead, so a method that
    // appears later can still be called.
    m_found = engine::java::hasStaticMethod(m_classPath, m_method, m_signature);
    // Only a method that is missing is worth the terminal.
    if (m_found)
        engine::logDebug("JavaBind: find method [ %s %s(%s) ] found", m_classPath.c_str(), m_method.c_str(),
                         codes->c_str());
    else
        engine::log("JavaBind: find method [ %s %s(%s) ] not found", m_classPath.c_str(), m_method.c_str(),
                    codes->c_str());
}

engine::java::Value JavaBind::invoke(engine::java::Args args) const
{
    if (!m_valid)
        return {};
    // Only the count is checked here; the types have to fit the format.
    if (args.size() != m_arguments) {
        engine::log("JavaBind: %s.%s takes %zu arguments, given %zu; the call is skipped", m_classPath.c_str(),
                    m_method.c_str(), m_arguments, args.size());
        return {};
    }
    // Looked up again: the Java side may have come up after the bind was made.
    return engine::java::callStatic(m_classPath, m_method, m_signature, args);
}
