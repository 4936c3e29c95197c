/*
 * Turns the wave elements of a level into a queue of waves and releases their creeps to the
 * handler over time. load() fills the queue and start() resets the counters, then each update()
 * drives one cycle: announce the front wave and pause, begin it once resume() has been called,
 * release its creeps by a countdown, drop it when it is empty and announce the next. The front of
 * the queue is the wave in play only while the current flag is set. load() has to come before
 * start(), which takes the total from the queue; listeners hear of it whenever the index or total
 * is set.
 */
#include "battle/WaveGenerator.h"

#include "engine/base/Log.h"
#include "framework/xmlLoader.h"

#include <algorithm>

namespace {

// Far above any real wave; a count beyond it would only exhaust memory.
constexpr size_t kMaxWaveCreeps = 10000;

// Out of range the conversion to unsigned is undefined; a bounty must also fit the int counters.
unsigned toScore(float value)
{
    // Written as a negated test so that NaN also ends up as 0.
    if (!(value > 0))
        return 0;
    // The float constant rounds up to 2147483648, so anything below it fits: the next smaller
    // float is 2147483520.
    return value >= 2147483647.f ? 2147483647u : static_cast<unsigned>(value);
}

// Values left out come back as empty, 0 or random, which the child branch of loadWave() takes as
// "not given" and fills from the wave element.
WaveCreep readEntry(const pugi::xml_node& element)
{
    WaveCreep creep;
    creep.name = element.attribute("name").as_string();
    creep.healthRate = element.attribute("healthrate").as_float(0);
    creep.score = std::min(element.attribute("score").as_uint(0), 2147483647u);
    creep.delay = element.attribute("delay").as_float(0);
    creep.subType = strToRouteSubType(element.attribute("routesubtype").as_string("random"));
    creep.routeIndex = element.attribute("routeindex").as_uint(0);
    return creep;
}

float waveDuration(const WaveInfo& info)
{
    float sum = 0;
    for (const WaveCreep& creep : info.creeps)
        sum += creep.delay;
    return sum;
}

} // namespace

// Appends to the waves already held; only clear() empties the queue.
void WaveGenerator::load(const pugi::xml_node& waves, std::string_view source)
{
    m_source = source;
    m_rateLogged = false;
    m_defaultDelay = waves.attribute("defaultdelayonewave").as_float(0);
    int index = 0;
    // Only the search for the first element goes by name; after it every sibling element is read
    // as a wave. Skipped dev waves use up no index, so the indices of one load stay consecutive
    // from 0.
    for (pugi::xml_node element = waves.child("wave"); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element || element.attribute("dev").as_bool(false))
            continue;
        WaveInfo info;
        info.index = index++;
        loadWave(info, element);
        m_waves.push_back(std::move(info));
    }
}

// A wave gets its creeps in one of three ways, tried in this order: from a template, as count
// copies of the element's own values, or from its child elements.
void WaveGenerator::loadWave(WaveInfo& info, const pugi::xml_node& node)
{
    info.routeType = strToUnitLayer(node.attribute("routetype").as_string("earth"));
    WaveCreep wave;
    wave.name = node.attribute("name").as_string();
    wave.healthRate = node.attribute("healthrate").as_float(0);
    wave.score = toScore(node.attribute("score").as_float(0));
    wave.delay = node.attribute("delay").as_float(0);
    wave.subType = strToRouteSubType(node.attribute("routesubtype").as_string("random"));
    wave.routeIndex = static_cast<unsigned>(node.attribute("routeindex").as_int(0));
    const int count = node.attribute("count").as_int(0);
    const std::string templatePath = node.attribute("template").as_string();

    if (!templatePath.empty()) {
        WaveOverlay overlay;
        overlay.delay = wave.delay;
        overlay.healthRate = wave.healthRate;
        overlay.score = node.attribute("score").as_float(0);
        overlay.routeIndex = node.attribute("routeindex").as_int(0);
        // Without a count, or with one below 1, the template is played once.
        overlay.count = std::max(count, 1);
        overlay.name = wave.name;
        loadWaveFromTemplate(info, overlay, templatePath);
    } else if (count > 0) {
        for (int i = 0; i < count && info.creeps.size() < kMaxWaveCreeps; ++i) {
            WaveCreep creep = wave;
            // The first creep comes as soon as the wave runs: count 3 with delay 2 gives delays 0,
            // 2, 2, so the last appears after about 4 seconds.
            creep.delay = i == 0 ? 0 : wave.delay;
            info.creeps.push_back(creep);
        }
    } else {
        for (const pugi::xml_node& child : node.children()) {
            if (child.type() != pugi::node_element)
                continue;
            WaveCreep creep = readEntry(child);
            // From here on an empty, zero or random value counts as not given, even if the child
            // spells it out: a child with delay 0 in a wave of delay 2 waits 2 seconds.
            if (creep.name.empty())
                creep.name = wave.name;
            if (creep.healthRate == 0)
                creep.healthRate = wave.healthRate;
            if (creep.score == 0)
                creep.score = wave.score;
            if (creep.delay == 0)
                creep.delay = wave.delay;
            if (creep.routeIndex == 0)
                creep.routeIndex = wave.routeIndex;
            if (creep.subType == RouteSubType::random)
                creep.subType = wave.subType;
            info.creeps.push_back(std::move(creep));
        }
    }
    if (info.creeps.size() >= kMaxWaveCreeps)
        engine::log("level [%s]: wave %d is cut to its first %zu creeps", m_source.c_str(), info.index,
                    kMaxWaveCreeps);
    // Has to follow the inheritance above, or children relying on the wave's rate would be set to
    // 1.0 first.
    resolveHealthRates(info);
    engine::logDebug("wave duration [%f]", waveDuration(info));
}

// Plays the template's entries overlay.count times in a row. An overlay name, health rate or score
// replaces the entry's own only when it is not empty or zero; the route subtype always stays the
// entry's.
void WaveGenerator::loadWaveFromTemplate(WaveInfo& info, const WaveOverlay& overlay, std::string_view path)
{
    std::vector<WaveCreep> entries;
    if (auto doc = xmlLoader::getDoc(path)) {
        for (const pugi::xml_node& child : doc->document_element().children()) {
            if (child.type() == pugi::node_element)
                entries.push_back(readEntry(child));
        }
    }
    if (entries.empty())
        engine::log("wave template [%s] has no creeps", std::string(path).c_str());
    const unsigned score = toScore(overlay.score);
    // The test for entries also keeps a large count from spinning here when the template gave
    // nothing to add.
    for (int repeat = 0; repeat < overlay.count && !entries.empty() && info.creeps.size() < kMaxWaveCreeps; ++repeat) {
        for (size_t i = 0; i < entries.size() && info.creeps.size() < kMaxWaveCreeps; ++i) {
            WaveCreep creep = entries[i];
            if (!overlay.name.empty())
                creep.name = overlay.name;
            if (overlay.healthRate != 0)
                creep.healthRate = overlay.healthRate;
            if (score != 0)
                creep.score = score;
            // The wave's delay is the gap between repeats. Entries with delays 1 and 2, an overlay
            // delay of 5 and count 2 give 1, 2, 6, 2.
            if (i == 0 && repeat > 0)
                creep.delay += overlay.delay;
            creep.routeIndex = static_cast<unsigned>(overlay.routeIndex);
            info.creeps.push_back(std::move(creep));
        }
    }
}

// A creep of health rate 0 would have no health and die as it appears.
void WaveGenerator::resolveHealthRates(WaveInfo& info)
{
    // Negative rates are replaced as well. The log line appears once per load(), however many
    // waves are affected.
    bool mended = false;
    for (WaveCreep& creep : info.creeps) {
        if (creep.healthRate <= 0) {
            creep.healthRate = 1.f;
            mended = true;
        }
    }
    if (mended && !m_rateLogged) {
        m_rateLogged = true;
        engine::log("level [%s]: wave %d has creeps without a health rate; they get 1.0", m_source.c_str(),
                    info.index);
    }
}

// Fixes the total while the queue is still full; later the queue shrinks and the total stays.
// Waves already played are not brought back.
void WaveGenerator::start()
{
    m_hasCurrent = false;
    m_waveIndex = 0;
    m_wavesCount = static_cast<int>(m_waves.size());
    m_announced = false;
    m_allFinishedReported = false;
    resume();
    notify();
}

// Does nothing while paused, so a wave's timers stand still too. A finished wave falls through to
// the announcement of the next in the same call, whereas a wave begun here releases its first
// creep in the next call at the earliest.
void WaveGenerator::update(float dt)
{
    if (!m_running)
        return;
    if (m_hasCurrent) {
        WaveInfo& current = m_waves.front();
        if (!current.creeps.empty()) {
            dispatch(current, dt);
        } else {
            m_waves.pop_front();
            m_hasCurrent = false;
            onFinishWave();
        }
    }
    if (m_hasCurrent)
        return;
    if (!m_announced) {
        m_announced = true;
        if (!m_waves.empty())
            onPredelayWave(m_waves.front());
        else
            onFinishAllWaves();
    } else {
        // Only reached once the announcement was answered by resume().
        m_announced = false;
        if (m_waves.empty())
            return;
        WaveInfo& next = m_waves.front();
        m_hasCurrent = true;
        // A wave without creeps gets a timer of 0 and is finished by the next update.
        const float first = next.creeps.empty() ? 0.f : next.creeps.front().delay;
        next.creepTimer = first;
        next.lastDelay = first;
        onStartWave(next);
    }
}

// Releases at most one creep per call, even when dt spans several delays.
void WaveGenerator::dispatch(WaveInfo& info, float dt)
{
    if (info.creeps.empty())
        return;
    info.creepTimer -= dt;
    if (info.creepTimer > 0)
        return;
    generateCreep(info);
    if (!info.creeps.empty()) {
        // Added rather than assigned, so lateness is not lost: a timer at 0.1 with dt 0.25 goes to
        // -0.15, and a next delay of 1 makes it 0.85.
        info.creepTimer += info.creeps.front().delay;
        info.lastDelay = info.creepTimer;
    } else {
        info.creepTimer = info.lastDelay;
    }
}

void WaveGenerator::generateCreep(WaveInfo& info)
{
    if (info.creeps.empty())
        return;
    // A copy, since the pop destroys the element before the handler uses its name. The rate is
    // applied at release, so setRate() also affects creeps of a wave already running.
    const WaveCreep creep = info.creeps.front();
    info.creeps.pop_front();
    if (m_handler)
        m_handler->createWaveCreep(creep.name, creep.subType, creep.routeIndex, creep.score, creep.healthRate * m_rate);
}

void WaveGenerator::onPredelayWave(const WaveInfo& info)
{
    // The index rises only when a wave starts, so 0 here means the first wave, which is announced
    // without the default delay.
    const float iconDelay = m_waveIndex == 0 ? 0.f : m_defaultDelay;
    // Paused first, so a handler that answers at once resumes for good.
    pause();
    if (m_handler)
        m_handler->onPredelayWave(info, iconDelay);
}

void WaveGenerator::onStartWave(WaveInfo& info)
{
    m_waveIndex = std::min(m_waveIndex + 1, m_wavesCount);
    notify();
    if (m_handler)
        m_handler->onStartWave(info);
}

void WaveGenerator::onFinishWave()
{
    if (m_handler)
        m_handler->onFinishWave();
    // update() has already removed the finished wave, so an empty queue means it was the last.
    if (m_waves.empty())
        onFinishAllWaves();
}

void WaveGenerator::onFinishAllWaves()
{
    // After the last wave update() keeps coming back here with an empty queue; the flag lets the
    // handler hear of the end once per start().
    if (m_allFinishedReported)
        return;
    m_allFinishedReported = true;
    if (m_handler)
        m_handler->onFinishWaves();
}

// Also resets the rate to 1, but keeps the handler. Listeners are told (0, 0).
void WaveGenerator::clear()
{
    m_waveIndex = 0;
    m_wavesCount = 0;
    m_rate = 1.f;
    m_waves.clear();
    m_hasCurrent = false;
    m_defaultDelay = 0;
    m_announced = false;
    m_running = false;
    m_allFinishedReported = false;
    notify();
}
