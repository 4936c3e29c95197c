// Every currency and level value the player sees: integers under small ids,
// never below 0, held enciphered, written to the user data when a caller asks,
// and announced to the listeners of each id on every change.
//   ScoreCounter::shared().observer(kScoreSilver).add(observerTag(this), [](int v) { ... });
//   ScoreCounter::shared().subMoney(kScoreSilver, price, false);
#pragma once
#include "framework/base/Observer.h"
#include "framework/base/Singlton.h"
#include "progress/store/xtea.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

inline constexpr int kScoreSilver = 0;
inline constexpr int kScoreCrystals = 1;
inline constexpr int kScoreHealth = 2;
inline constexpr int kScoreUnused4 = 4;
inline constexpr int kScoreGold = 6;
inline constexpr int kScoreWaves = 7;

// The arithmetic and the cipher shared by both counter classes.
class CipheredCounters {
public:
    using Listeners = Observer<void(int)>;

    explicit CipheredCounters(std::string_view keyText);
    virtual ~CipheredCounters() = default;
    CipheredCounters(const CipheredCounters&) = delete;
    CipheredCounters& operator=(const CipheredCounters&) = delete;

    // 0 for an id never set.
    [[nodiscard]] int getMoney(int id) const;
    void addMoney(int id, int amount, bool save);
    void subMoney(int id, int amount, bool save);
    void change(int id, int delta, bool save);
    void setMoney(int id, int value, bool save);

    // Created empty on first use; the reference stays valid.
    [[nodiscard]] Listeners& observer(int id) { return m_listeners[id]; }

    // The two enciphered words of a value, as they are stored.
    [[nodiscard]] xtea::Block encipher(int value) const;
    // The value of a stored block; nothing when this key did not make it.
    [[nodiscard]] std::optional<int> decipher(xtea::Block block) const;

    // "scores_L" + id and "scores_R" + id.
    [[nodiscard]] static std::string keyL(int id);
    [[nodiscard]] static std::string keyR(int id);

protected:
    // The pair stored under the L/R keys of id: 0 when absent, and 0 with a
    // log line naming the key when it does not decipher (or, with
    // allowNegative off, deciphers below 0).
    [[nodiscard]] int readEnciphered(int id, bool allowNegative) const;
    // Writes the pair under the L/R keys of id (the caller saves).
    static void writeEnciphered(int id, xtea::Block block);
    void forgetValues() { m_values.clear(); }

    [[nodiscard]] virtual int bounded(long long value) const = 0;
    // After a value was stored and its listeners told.
    virtual void stored(int id, xtea::Block block, bool save) = 0;

private:
    void store(int id, long long value, bool save);

    std::map<int, xtea::Block> m_values;
    std::map<int, Listeners> m_listeners;
    xtea::Key m_key{};
};

class ScoreCounter : public CipheredCounters, public Singlton<ScoreCounter> {
public:
    ScoreCounter();

    // Forgets every value and loads them again.
    void clear();
    // Loads ids 0 to 7 from the user data.
    void onCreate() override;

protected:
    [[nodiscard]] int bounded(long long value) const override;
    void stored(int id, xtea::Block block, bool save) override;

private:
    void load();
};

// The framework's own counter class, kept for content and tools that still
// use it: values may go negative, the largest id ever changed is remembered
// under "scores_index_max", and it has a key of its own.
class kxScoreCounter : public CipheredCounters, public Singlton<kxScoreCounter> {
public:
    kxScoreCounter();

    void clear();
    // Loads ids 0 to "scores_index_max".
    void onCreate() override;

protected:
    [[nodiscard]] int bounded(long long value) const override;
    void stored(int id, xtea::Block block, bool save) override;

private:
    void load();
};
