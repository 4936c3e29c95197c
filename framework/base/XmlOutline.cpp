#include "framework/base/XmlOutline.h"

#include "framework/base/ByteWindow.h"
#include "framework/base/TextScan.h"

#include <algorithm>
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

// The low n bits, n up to a window: a load rather than a shift by a variable.
constexpr auto kLowBits = [] {
    std::array<uint32_t, ByteWindow::kSize + 1> bits{};
    for (size_t n = 0; n <= ByteWindow::kSize; ++n)
        bits[n] = static_cast<uint32_t>((uint64_t{1} << n) - 1);
    return bits;
}();

// std::popcount is a library call on processors without the instruction.
size_t bitCount(uint64_t x)
{
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<size_t>((x * 0x0101010101010101ull) >> 56);
}

// The offsets of every quote in the text, in order; false when the text holds
// '&' or NUL, which are the parser's to read. Found for the whole text at once
// so that reading one attribute does not wait on finding the one before.
bool findQuotes(std::string_view text, std::vector<uint32_t>& quotes, size_t& count)
{
    constexpr size_t kBlock = bytewindow::kBlockSize;
    count = 0;
    uint64_t stops = 0;
    auto flatten = [&](uint64_t bits, uint32_t base) {
        // Room for a block's worth, written without a test per quote.
        if (quotes.size() < count + kBlock)
            quotes.resize(quotes.size() * 2 + kBlock);
        uint32_t* out = quotes.data() + count;
        const size_t n = bitCount(bits);
        for (size_t j = 0; j < 8; ++j) {
            out[j] = base + static_cast<uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
        for (size_t j = 8; j < n; ++j) {
            out[j] = base + static_cast<uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
        count += n;
    };
    size_t at = 0;
    for (; at + kBlock <= text.size(); at += kBlock) {
        const bytewindow::BlockBits bits = bytewindow::blockBits(text.data() + at);
        stops |= bits.stops;
        flatten(bits.quotes, static_cast<uint32_t>(at));
    }
    if (at < text.size()) {
        char tail[kBlock];
        std::memset(tail, ' ', kBlock);
        std::memcpy(tail, text.data() + at, text.size() - at);
        const bytewindow::BlockBits bits = bytewindow::blockBits(tail);
        stops |= bits.stops;
        flatten(bits.quotes, static_cast<uint32_t>(at));
    }
    return stops == 0;
}

class Reader {
public:
    explicit Reader(std::string_view text, const uint32_t* quotes = nullptr, size_t quoteCount = 0)
        : m_text(text), m_quotes(quotes), m_quoteCount(quoteCount),
          m_windowLimit(text.size() >= ByteWindow::kSize ? text.size() - ByteWindow::kSize : 0)
    {
    }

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

    // The usual attributes, ` name="value"` with a short name, read one
    // after another from the quotes found beforehand, up to the first of any
    // other form (or the tag's end), which the general steps read. Apart, in
    // a loop of its own, so that its state stays in registers.
    [[gnu::noinline]] void quickAttributes(std::vector<XmlOutline::Attribute>& out)
    {
        const char* const t = m_text.data();
        const uint32_t* const quotes = m_quotes;
        const size_t count = m_quoteCount, limit = m_windowLimit;
        size_t p = m_at, next = m_nextQuote;
        // The general steps and the text between tags move past quotes too.
        while (next < count && quotes[next] < p)
            ++next;
        for (; next + 1 < count && t[p] == ' '; next += 2) {
            const size_t open = quotes[next], close = quotes[next + 1];
            // The name, from 1 to a window's size: open is past p, so a shorter one wraps round.
            const size_t nameSize = open - p - 2;
            // Every window read below ends inside the text. What follows the
            // value is the next turn's, or the general steps', to check.
            if (close > limit || nameSize - 1 >= ByteWindow::kSize || t[open - 1] != '=' || t[close] != t[open])
                break;
            const uint32_t need = kLowBits[nameSize];
            if (!is(t[p + 1], kNameStart) || (ByteWindow(t + p + 1).nameBytes() & need) != need)
                break;
            const size_t size = close - open - 1;
            bool hash = false;
            if (size < ByteWindow::kSize) {
                // Most values fit in one window.
                const ByteWindow value(t + open + 1);
                const uint32_t in = kLowBits[size];
                if (value.atMostOrAny(0x1F, '<') & in)
                    break;
                hash = (value.equal('#') & in) != 0;
            } else if (!longValue(t + open + 1, size, hash)) {
                break;
            }
            out.push_back({std::string_view(t + p + 1, nameSize), std::string_view(t + open + 1, size), hash});
            p = close + 1;
        }
        m_at = p;
        m_nextQuote = next;
    }

private:
    // Whether a value a window or more long holds no byte the parser would
    // rewrite or stop at; hash: whether it holds a '#'.
    static bool longValue(const char* v, size_t size, bool& hash)
    {
        hash = false;
        for (size_t i = 0; i < size; i += ByteWindow::kSize) {
            const ByteWindow value(v + i);
            const uint32_t in = size - i >= ByteWindow::kSize ? kWindowBits : (uint32_t{1} << (size - i)) - 1;
            if (value.atMostOrAny(0x1F, '<') & in)
                return false;
            hash = hash || (value.equal('#') & in) != 0;
        }
        return true;
    }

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
    const uint32_t* m_quotes;
    size_t m_quoteCount;
    size_t m_nextQuote = 0; // where the next quote is looked for: at or before the first past the cursor
    size_t m_windowLimit;   // the furthest a quick value's closing quote may be, for its windows to end in the text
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
    // Kept for the next read: most node files are read one after another.
    thread_local std::vector<uint32_t> quotes;
    size_t quoteCount = 0;
    if (!findQuotes(text, quotes, quoteCount))
        return refuse();

    // Sized for a typical node file, so that it grows seldom; each attribute
    // has two quotes, and a file of text in quotes must not reserve much more.
    m_elements.reserve(text.size() / 64 + 4);
    m_attributes.reserve(std::min(quoteCount / 2, text.size() / 8) + 8);
    Reader r(text, quotes.data(), quoteCount);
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
            r.quickAttributes(m_attributes);
            // Most tags end right after their last value.
            if (r.peek() == '/' && r.peek(1) == '>') {
                r.skip(2);
                closed = true;
                break;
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
