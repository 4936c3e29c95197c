#include "framework/base/XmlOutline.h"

#include <cstring>
#include <limits>

namespace {

// The parser's white space, and the bytes a name may start with or hold; any
// byte of a multi-byte UTF-8 character counts as a letter.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}
bool isNameByte(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    [[nodiscard]] size_t at() const { return m_at; }
    [[nodiscard]] bool done() const { return m_at >= m_text.size(); }
    // The byte at the cursor, or 0 past the end (the text holds no 0).
    [[nodiscard]] char peek(size_t ahead = 0) const
    {
        return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : '\0';
    }
    [[nodiscard]] bool startsWith(std::string_view s) const { return m_text.substr(m_at).starts_with(s); }
    void skip(size_t n) { m_at += n; }
    bool skipSpace()
    {
        const size_t from = m_at;
        while (isSpace(peek()))
            ++m_at;
        return m_at != from;
    }
    std::string_view name()
    {
        const size_t from = m_at;
        if (!isNameStart(peek()))
            return {};
        while (m_at < m_text.size() && isNameByte(m_text[m_at]))
            ++m_at;
        return m_text.substr(from, m_at - from);
    }
    // Moves past the next occurrence of s; false when there is none.
    bool skipPast(std::string_view s)
    {
        const size_t found = m_text.find(s, m_at);
        if (found == std::string_view::npos)
            return false;
        m_at = found + s.size();
        return true;
    }
    // Moves to the next '<'; false when there is none.
    bool toTag()
    {
        if (peek() == '<')
            return true;
        const void* found = std::memchr(m_text.data() + m_at, '<', m_text.size() - m_at);
        if (!found)
            return false;
        m_at = static_cast<size_t>(static_cast<const char*>(found) - m_text.data());
        return true;
    }
    // A quoted value at the cursor; false for one the parser would rewrite
    // (white space other than spaces is turned into spaces) or that holds '<'.
    bool value(std::string_view& out, bool& hash)
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        const size_t from = m_at + 1;
        hash = false;
        for (size_t i = from; i < m_text.size(); ++i) {
            const char c = m_text[i];
            if (c == quote) {
                out = m_text.substr(from, i - from);
                m_at = i + 1;
                return true;
            }
            if (c == '#')
                hash = true;
            else if (c == '<' || static_cast<unsigned char>(c) < 0x20)
                return false;
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_at = 0;
};

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        x = x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x;
        y = y >= 'A' && y <= 'Z' ? static_cast<char>(y - 'A' + 'a') : y;
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool XmlOutline::read(std::string_view text)
{
    m_text = text;
    m_elements.clear();
    m_attributes.clear();
    auto refuse = [this] {
        m_elements.clear();
        m_attributes.clear();
        return false;
    };
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        return refuse();
    // References and NUL are the parser's to read, wherever they are.
    if (text.find('&') != std::string_view::npos || text.find('\0') != std::string_view::npos)
        return refuse();

    Reader r(text);
    if (r.startsWith("\xEF\xBB\xBF"))
        r.skip(3);
    // A leading declaration that names no encoding, or UTF-8, keeps the bytes
    // as they are; the parser converts the others.
    if (r.startsWith("<?xml") && isSpace(r.peek(5))) {
        const size_t from = r.at();
        if (!r.skipPast("?>"))
            return refuse();
        std::string_view decl = text.substr(from, r.at() - from);
        if (size_t enc = decl.find("encoding"); enc != std::string_view::npos) {
            Reader e(decl.substr(enc + 8));
            e.skipSpace();
            if (e.peek() != '=')
                return refuse();
            e.skip(1);
            e.skipSpace();
            std::string_view name;
            bool hash = false;
            if (!e.value(name, hash) || !equalsNoCase(name, "utf-8"))
                return refuse();
        }
    }

    // Open elements, innermost last, each with its last child so far.
    struct Open {
        uint32_t element;
        uint32_t lastChild;
    };
    std::vector<Open> open;
    bool rootSeen = false;
    for (;;) {
        r.skipSpace();
        if (open.empty() && r.done())
            break;
        if (!open.empty() && !r.toTag())
            return refuse();
        if (r.peek() != '<')
            return refuse(); // text outside the document element
        if (r.peek(1) == '!' && r.startsWith("<!--")) {
            r.skip(4);
            if (!r.skipPast("-->"))
                return refuse();
            continue;
        }
        if (r.peek(1) == '/') {
            if (open.empty())
                return refuse();
            Element& e = m_elements[open.back().element];
            r.skip(2);
            if (r.name() != e.tag)
                return refuse();
            r.skipSpace();
            if (r.peek() != '>')
                return refuse();
            r.skip(1);
            e.end = static_cast<uint32_t>(r.at());
            open.pop_back();
            continue;
        }
        // Only elements are left; one document element, nothing after it.
        if (open.empty() && rootSeen)
            return refuse();
        const size_t begin = r.at();
        r.skip(1);
        Element e;
        e.tag = r.name();
        if (e.tag.empty())
            return refuse();
        e.begin = static_cast<uint32_t>(begin);
        e.firstAttribute = static_cast<uint32_t>(m_attributes.size());
        bool closed = false;
        for (;;) {
            const bool spaced = r.skipSpace();
            const char c = r.peek();
            if (c == '>') {
                r.skip(1);
                break;
            }
            if (c == '/') {
                if (r.peek(1) != '>')
                    return refuse();
                r.skip(2);
                closed = true;
                break;
            }
            if (!spaced)
                return refuse();
            Attribute a;
            a.name = r.name();
            if (a.name.empty())
                return refuse();
            r.skipSpace();
            if (r.peek() != '=')
                return refuse();
            r.skip(1);
            r.skipSpace();
            if (!r.value(a.value, a.hash))
                return refuse();
            m_attributes.push_back(a);
            // The parser wants white space, '/' or '>' after a value.
            const char next = r.peek();
            if (!isSpace(next) && next != '/' && next != '>')
                return refuse();
        }
        e.attributeCount = static_cast<uint32_t>(m_attributes.size()) - e.firstAttribute;
        const auto index = static_cast<uint32_t>(m_elements.size());
        if (closed)
            e.end = static_cast<uint32_t>(r.at());
        m_elements.push_back(e);
        if (!open.empty()) {
            Open& parent = open.back();
            if (parent.lastChild == kNone)
                m_elements[parent.element].firstChild = index;
            else
                m_elements[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        rootSeen = true;
        if (!closed)
            open.push_back({index, kNone});
    }
    if (!rootSeen)
        return refuse();
    return true;
}
