// Turns the waves of a level file into creeps: holds the waves in order,
// announces each one, releases its creeps at the times the file gives and
// tells its handler (the board) when a wave and when all waves are done.
// Listeners get (wave index, waves count) whenever either changes.
#pragma once
#include "framework/base/Observer.h"
#include "framework/base/Singlton.h"
#include "units/UnitTypes.h"

#include <pugixml.hpp>

#include <deque>
#include <list>
#include <string>
#include <string_view>

struct WaveCreep {
    std::string name;
    // Seconds after the previous creep (or the wave's start, for the first).
    float delay = 0;
    // Kill bounty, given to the creep as its cost.
    unsigned score = 0;
    RouteSubType subType = RouteSubType::random;
    unsigned routeIndex = 0;
    // Before the generator's rate.
    float healthRate = 0;
};

struct WaveInfo {
    std::deque<WaveCreep> creeps;
    // Whose routes are marked when the wave is announced.
    UnitLayer routeType = UnitLayer::earth;
    int index = 0;
    float creepTimer = 0;
    float lastDelay = 0;
};

// The wave element's values that a template's entries give way to.
struct WaveOverlay {
    float delay = 0;
    float healthRate = 0;
    float score = 0;
    int routeIndex = 0;
    int count = 1;
    std::string name;
};

// What the generator asks of the battle.
class WaveHandler {
public:
    virtual ~WaveHandler() = default;
    virtual void createWaveCreep(const std::string& name, RouteSubType subType, unsigned routeIndex, unsigned cost,
                                 float healthRate) = 0;
    virtual void onPredelayWave(const WaveInfo& wave, float iconDelay) = 0;
    virtual void onStartWave(const WaveInfo& wave) = 0;
    virtual void onFinishWave() = 0;
    virtual void onFinishWaves() = 0;
};

class WaveGenerator : public Singlton<WaveGenerator>, public Observer<void(int, int)> {
public:
    [[nodiscard]] virtual int getWaveIndex() const { return m_waveIndex; }
    [[nodiscard]] virtual int getWavesCount() const { return m_wavesCount; }
    [[nodiscard]] virtual float getRate() const { return m_rate; }
    virtual void setRate(float rate) { m_rate = rate; }

    // Not owned; the board sets itself while it runs a level.
    void setHandler(WaveHandler* handler) { m_handler = handler; }
    [[nodiscard]] WaveHandler* getHandler() const { return m_handler; }

    // source names the level file in log lines.
    void load(const pugi::xml_node& waves, std::string_view source = {});
    void loadWave(WaveInfo& info, const pugi::xml_node& node);
    void loadWaveFromTemplate(WaveInfo& info, const WaveOverlay& overlay, std::string_view path);

    void start();
    void pause() { m_running = false; }
    void resume() { m_running = true; }
    [[nodiscard]] bool isRunning() const { return m_running; }
    void update(float dt);
    // Counts the wave's creep timer down and releases a creep when it runs out.
    void dispatch(WaveInfo& info, float dt);
    void generateCreep(WaveInfo& info);
    void clear();

    // The waves not yet finished, the next one first.
    [[nodiscard]] const std::list<WaveInfo>& getWaves() const { return m_waves; }
    [[nodiscard]] bool hasCurrentWave() const { return m_hasCurrent; }

private:
    friend class Singlton<WaveGenerator>;
    WaveGenerator() = default;

    void onPredelayWave(const WaveInfo& info);
    void onStartWave(WaveInfo& info);
    void onFinishWave();
    void onFinishAllWaves();
    void resolveHealthRates(WaveInfo& info);
    void notify() { pushevent(m_waveIndex, m_wavesCount); }

    WaveHandler* m_handler = nullptr;
    int m_waveIndex = 0;
    int m_wavesCount = 0;
    float m_rate = 1.f;
    std::list<WaveInfo> m_waves;
    // The current wave is always the front of the list.
    bool m_hasCurrent = false;
    float m_defaultDelay = 0;
    bool m_announced = false;
    bool m_running = false;
    bool m_allFinishedReported = false;
    std::string m_source;
    bool m_rateLogged = false;
};
