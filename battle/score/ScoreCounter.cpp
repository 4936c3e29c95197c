/*
 * Keeps integer counters by id as XTEA blocks, both in memory and in the user data, and deciphers
 * them at each read. Every change runs through store(), which bounds the value, enciphers it,
 * tells the id's observer and hands the block to stored(). The two concrete counters differ in
 * range and saving: ScoreCounter stays at 0 or above and saves later, while kxScoreCounter takes
 * the whole int range, saves at once and records its highest id so that loading knows where to
 * stop.
 */
#include "battle/score/ScoreCounter.h"

#include "engine/base/Log.h"
#include "progress/store/CryptoKey.h"
#include "progress/store/UserData.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

namespace {

constexpr int kFirstId = 0;
// ScoreCounter::load() reads ids 0 to 7 only; a counter with a higher id would be written but not
// read back.
constexpr int kLastStoredId = 7;
// The check word beside every value; a block that does not give it back was
// not made by this key.
constexpr uint32_t kCheckWord = 1;
// A damaged "scores_index_max" must not make loading walk billions of ids.
constexpr int kMaxFrameworkId = 1023;

kxUserData& userData() { return UserData::shared(); }

// The whole text must be one decimal number that fits 32 bits: "12x", an empty text and
// "4294967296" all give none.
std::optional<uint32_t> parseWord(const std::string& text)
{
    uint32_t word = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, word);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return word;
}

} // namespace

CipheredCounters::CipheredCounters(std::string_view keyText) { xtea::convertKeyToXtea(keyText, m_key); }

int CipheredCounters::getMoney(int id) const
{
    auto it = m_values.find(id);
    if (it == m_values.end())
        return 0;
    // A block that fails the check word counts as 0, so the next addMoney() starts from 0.
    return decipher(it->second).value_or(0);
}

void CipheredCounters::addMoney(int id, int amount, bool save)
{
    // Summed in long long, so INT_MAX plus 1 reaches bounded() as a true value instead of
    // overflowing.
    store(id, static_cast<long long>(getMoney(id)) + amount, save);
}

void CipheredCounters::subMoney(int id, int amount, bool save)
{
    // Not passed on as addMoney(-amount), because negating INT_MIN would overflow.
    store(id, static_cast<long long>(getMoney(id)) - amount, save);
}

void CipheredCounters::change(int id, int delta, bool save) { addMoney(id, delta, save); }

void CipheredCounters::setMoney(int id, int value, bool save) { store(id, value, save); }

xtea::Block CipheredCounters::encipher(int value) const
{
    // A negative count survives the round trip: -1 is stored as 4294967295 and decipher() casts it
    // back to -1.
    xtea::Block block{static_cast<uint32_t>(value), kCheckWord};
    xtea::crypt(block, m_key);
    return block;
}

std::optional<int> CipheredCounters::decipher(xtea::Block block) const
{
    xtea::decrypt(block, m_key);
    if (block[1] != kCheckWord)
        return std::nullopt;
    return static_cast<int32_t>(block[0]);
}

std::string CipheredCounters::keyL(int id) { return "scores_L" + std::to_string(id); }

std::string CipheredCounters::keyR(int id) { return "scores_R" + std::to_string(id); }

int CipheredCounters::readEnciphered(int id, bool allowNegative) const
{
    const std::string nameL = keyL(id);
    const std::string nameR = keyR(id);
    const std::string textL = userData().get_str(nameL);
    const std::string textR = userData().get_str(nameR);
    // Nothing stored is the normal state of a counter never saved, so it gives 0 without a log
    // line.
    if (textL.empty() && textR.empty())
        return 0;
    // A missing half reads as the matching word of an enciphered (0, 0).
    xtea::Block zero{0, 0};
    xtea::crypt(zero, m_key);
    const std::optional<uint32_t> wordL = textL.empty() ? zero[0] : parseWord(textL);
    const std::optional<uint32_t> wordR = textR.empty() ? zero[1] : parseWord(textR);
    std::optional<int> value;
    if (wordL && wordR)
        value = decipher({*wordL, *wordR});
    if (!value || (*value < 0 && !allowNegative)) {
        engine::log("Score counters: the stored counter [%s]/[%s] does not decipher to a count; it loads as 0",
                    nameL.c_str(), nameR.c_str());
        return 0;
    }
    return *value;
}

void CipheredCounters::writeEnciphered(int id, xtea::Block block)
{
    userData().write(keyL(id), block[0]);
    userData().write(keyR(id), block[1]);
}

// The new value is in place before the observer is told, so a listener calling getMoney() already
// sees it. If it sets 60 while 50 is being announced, the inner call stores 60 and this one then
// stores 60 again, not 50.
void CipheredCounters::store(int id, long long value, bool save)
{
    const int kept = bounded(value);
    m_values[id] = encipher(kept);
    observer(id).pushevent(kept);
    // A listener may have changed the counter again; the newest value is the one to keep.
    stored(id, m_values[id], save);
}

ScoreCounter::ScoreCounter() : CipheredCounters(cryptoKeyText()) {}

void ScoreCounter::onCreate()
{
    // Clearing the user data sets these counters to 0 through setMoney(), so their observers are
    // told too.
    UserData::onClear.add(UserData::clearScoreCounters, [this] {
        for (int id : {kScoreCrystals, kScoreHealth, kScoreSilver, kScoreGold, kScoreUnused4})
            setMoney(id, 0, true);
    });
    load();
}

void ScoreCounter::clear()
{
    // load() adds to what is held, so the old values must go first: 100 held and 100 stored would
    // make 200.
    forgetValues();
    load();
}

void ScoreCounter::load()
{
    // Before version 2 the counters were plain numbers under "scores_" and the id.
    const bool plain = UserData::shared().version() < 2;
    bool loaded = false;
    for (int id = kFirstId; id <= kLastStoredId; ++id) {
        const int value = plain ? userData().get<int>("scores_" + std::to_string(id), 0) : readEnciphered(id, false);
        if (value <= 0)
            continue;
        // Written back in the current form, so an old plain value is converted once.
        addMoney(id, value, false);
        writeEnciphered(id, encipher(getMoney(id)));
        loaded = true;
    }
    if (loaded)
        UserData::shared().save();
}

// Spending more than is there ends at 0: 30 minus 50 gives 0, not -20.
int ScoreCounter::bounded(long long value) const { return static_cast<int>(std::clamp<long long>(value, 0, INT_MAX)); }

void ScoreCounter::stored(int id, xtea::Block block, bool save)
{
    // Without save the change lives in memory only, and clear() goes back to the stored value.
    if (!save)
        return;
    writeEnciphered(id, block);
    // A tower bought or sold in a battle changes the money: no frame waits for the disk.
    UserData::shared().saveLater();
}

kxScoreCounter::kxScoreCounter() : CipheredCounters(frameworkCounterKeyText()) {}

void kxScoreCounter::onCreate() { load(); }

void kxScoreCounter::clear()
{
    forgetValues();
    load();
}

void kxScoreCounter::load()
{
    const int last = userData().get<int>("scores_index_max", 0);
    if (last > kMaxFrameworkId)
        engine::log("kxScoreCounter: \"scores_index_max\" is %d; loading ids up to %d only", last, kMaxFrameworkId);
    // Id 0 is tried even when no maximum is stored; a negative maximum loads nothing.
    for (int id = 0; id <= std::min(last, kMaxFrameworkId); ++id) {
        const int value = readEnciphered(id, true);
        // Sets rather than adds, so loading twice does not double a counter.
        if (value != 0)
            setMoney(id, value, false);
    }
}

int kxScoreCounter::bounded(long long value) const
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

void kxScoreCounter::stored(int id, xtea::Block block, bool save)
{
    kxUserData& data = userData();
    // The highest id is raised even when save is false. load() stops at this number and would
    // otherwise miss a higher id.
    if (id > data.get<int>("scores_index_max", 0) && id <= kMaxFrameworkId)
        data.write("scores_index_max", id);
    if (!save)
        return;
    writeEnciphered(id, block);
    data.save();
}
