#include "framework/base/XmlOutline.h"

#include "framework/base/ByteWindow.h"
#include "framework/base/TextScan.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace {

// The parser's own classes of bytes: white space, and the bytes a name may
// start with or hold (any byte of a multi-byte UTF-8 character counts).
enum : uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4 };
constexpr auto kClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const auto u = static_cast<unsigned char>(c);
        classes[u] = static_cast<uint8_t>((bytewindow::isSpace(u) ? kSpace : 0) |
                                          (bytewindow::isNameStart(u) ? kNameStart : 0) |
                                          (bytewindow::isNameByte(u) ? kNameChar : 0));
    }
    return classes;
}();
bool is(char c, uint8_t kind) { return (kClasses[static_cast<unsigned char>(c)] & kind) != 0; }
bool isSpace(char c) { return is(c, kSpace); }

// The high bit of each byte a value's scan stops at: either quote, '#', '<',
// and the control bytes (tabs and line breaks, which the parser rewrites).
// Only the lowest mark is exact, which is the one used.
uint64_t valueStops(uint64_t w)
{
    using namespace textscan::detail;
    auto equal = [w](char c) { return zeroBytes(w ^ (kOnes * static_cast<unsigned char>(c))); };
    return equal('"') | equal('\'') | equal('#') | equal('<') | ((w - kOnes * 0x20) & ~w & kHighs);
}

constexpr uint32_t kWindowBits = (uint32_t{1} << ByteWindow::kSize) - 1;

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
        // Line breaks and indentation, mostly shorter than a window.
        if (m_at + ByteWindow::kSize <= m_text.size()) {
            const uint32_t other = ~ByteWindow(m_text.data() + m_at).spaces() & kWindowBits;
            if (other) {
                m_at += static_cast<size_t>(std::countr_zero(other));
                return m_at != from;
            }
        }
        while (isSpace(peek()))
            ++m_at;
        return m_at != from;
    }
    std::string_view name()
    {
        const size_t from = m_at;
        if (!is(peek(), kNameStart))
            return {};
        if (m_at + ByteWindow::kSize <= m_text.size()) {
            const uint32_t other = ~ByteWindow(m_text.data() + m_at).nameBytes() & kWindowBits;
            if (other) {
                m_at += static_cast<size_t>(std::countr_zero(other));
                return m_text.substr(from, m_at - from);
            }
        }
        while (m_at < m_text.size() && is(m_text[m_at], kNameChar))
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
        for (size_t i = from;; ++i) {
            i = nextValueStop(i);
            if (i >= m_text.size())
                return false;
            const char c = m_text[i];
            if (c == quote) {
                out = m_text.substr(from, i - from);
                m_at = i + 1;
                return true;
            }
            if (c == '#')
                hash = true;
            else if (c != '"' && c != '\'')
                return false;
        }
    }

    // The usual attribute, ` name="value"` with a short name and a short
    // value, read in a few operations on whole windows of bytes; false,
    // the cursor unmoved, for any other form, which the general steps read.
    bool quickAttribute(XmlOutline::Attribute& a)
    {
        const char* t = m_text.data();
        const size_t p = m_at;
        if (p + 2 + 2 * ByteWindow::kSize > m_text.size() || t[p] != ' ')
            return false;
        const ByteWindow name(t + p + 1);
        const uint32_t nameEnds = name.atMostOrAny(0x20, '=', '/', '>');
        if (!nameEnds)
            return false;
        const int size = std::countr_zero(nameEnds);
        const uint32_t need = (uint32_t{1} << size) - 1;
        const size_t equals = p + 1 + static_cast<size_t>(size);
        if (size == 0 || !is(t[p + 1], kNameStart) || (name.nameBytes() & need) != need || t[equals] != '=')
            return false;
        const char quote = t[equals + 1];
        if (quote != '"' && quote != '\'')
            return false;
        const size_t from = equals + 2;
        const ByteWindow value(t + from);
        const uint32_t valueEnds = value.atMostOrAny(0x1F, '"', '\'', '<');
        if (!valueEnds)
            return false;
        const size_t end = from + static_cast<size_t>(std::countr_zero(valueEnds));
        if (t[end] != quote)
            return false;
        a.name = std::string_view(t + p + 1, static_cast<size_t>(size));
        a.value = std::string_view(t + from, end - from);
        a.hash = (value.equal('#') & ((valueEnds & (0 - valueEnds)) - 1)) != 0;
        m_at = end + 1;
        return true;
    }

private:
    // The first byte from i on that a value's scan stops at; the size if none.
    [[nodiscard]] size_t nextValueStop(size_t i) const
    {
        if constexpr (std::endian::native == std::endian::little) {
            for (; i + 8 <= m_text.size(); i += 8) {
                if (const uint64_t stops = valueStops(textscan::detail::load(m_text.data() + i)))
                    return i + static_cast<size_t>(std::countr_zero(stops) >> 3);
            }
        }
        for (; i < m_text.size(); ++i) {
            const auto c = static_cast<unsigned char>(m_text[i]);
            if (c == '"' || c == '\'' || c == '#' || c == '<' || c < 0x20)
                return i;
        }
        return i;
    }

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
    // Entity references and bytes the parser stops at are its to read.
    if (text.size() >= std::numeric_limits<uint32_t>::max() || text.find('&') != std::string_view::npos ||
        std::memchr(text.data(), 0, text.size()))
        return refuse();

    // Sized for a typical node file, so that it grows seldom.
    m_elements.reserve(text.size() / 64 + 4);
    m_attributes.reserve(text.size() / 10 + 8);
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
        if (r.startsWith("<!--")) {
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
            if (Attribute a; r.quickAttribute(a)) {
                m_attributes.push_back(a);
                const char next = r.peek();
                if (!isSpace(next) && next != '/' && next != '>')
                    return refuse();
                continue;
            }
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
