/*
 * Keeps two tables of handlers, static methods keyed by class path, name and signature, natives by
 * class path and name, and dispatches calls by exact match. Both tables share one mutex, held for
 * lookups and changes but released before a handler runs. The typed readers at the end unpack the
 * values that handlers take and return.
 */
#include "engine/platform/JavaBridge.h"

#include <map>
#include <mutex>
#include <tuple>

namespace engine::java {
namespace {

using Key = std::tuple<std::string, std::string, std::string>;

// The Java side may call natives from its own thread while the game calls out.
struct Registry {
    // Not recursive: a handler run while it is held would deadlock on registering another.
    std::mutex mutex;
    std::map<Key, Method, std::less<>> statics;
    std::map<std::pair<std::string, std::string>, Method, std::less<>> natives;
};

Registry& registry()
{
    // Built on first use, so registering works even during static initialisation.
    static Registry r;
    return r;
}

Method findStatic(std::string_view classPath, std::string_view method, std::string_view signature)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.statics.find(Key(classPath, method, signature));
    // Returns a copy, which stays callable after the lock is released even if another thread
    // erases the entry.
    return it == r.statics.end() ? Method{} : it->second;
}

} // namespace

bool hasStaticMethod(std::string_view classPath, std::string_view method, std::string_view signature)
{
    return static_cast<bool>(findStatic(classPath, method, signature));
}

Value callStatic(std::string_view classPath, std::string_view method, std::string_view signature, const Args& args)
{
    // Called outside the lock: a handler may call natives or register methods.
    Method handler = findStatic(classPath, method, signature);
    return handler ? handler(args) : Value{};
}

void registerStaticMethod(std::string classPath, std::string method, std::string signature, Method handler)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    Key key(std::move(classPath), std::move(method), std::move(signature));
    if (handler)
        r.statics[std::move(key)] = std::move(handler);
    else
        r.statics.erase(key);
}

void clearStaticMethods()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.statics.clear();
}

void registerNative(std::string classPath, std::string method, Method handler)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto key = std::make_pair(std::move(classPath), std::move(method));
    // An empty handler unregisters. callNative relies on this, as it calls what it finds without
    // testing it.
    if (handler)
        r.natives[std::move(key)] = std::move(handler);
    else
        r.natives.erase(key);
}

bool callNative(std::string_view classPath, std::string_view method, const Args& args)
{
    Method handler;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.natives.find(std::make_pair(std::string(classPath), std::string(method)));
        if (it == r.natives.end())
            return false;
        handler = it->second;
    }
    // The handler's result is dropped; true only means that a native was found and run.
    handler(args);
    return true;
}

bool asBool(const Value& value, bool fallback)
{
    if (const bool* b = std::get_if<bool>(&value))
        return *b;
    // Int 2 reads as true, but float 1.0 gives the fallback.
    if (const int* i = std::get_if<int>(&value))
        return *i != 0;
    return fallback;
}

int asInt(const Value& value, int fallback)
{
    if (const int* i = std::get_if<int>(&value))
        return *i;
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    return fallback;
}

float asFloat(const Value& value, float fallback)
{
    if (const float* f = std::get_if<float>(&value))
        return *f;
    // Int 3 becomes 3.0; a bool gives the fallback here, unlike in asInt.
    if (const int* i = std::get_if<int>(&value))
        return static_cast<float>(*i);
    return fallback;
}

std::string asString(const Value& value)
{
    const std::string* s = std::get_if<std::string>(&value);
    return s ? *s : std::string();
}

const Value& arg(const Args& args, size_t index)
{
    // Static because a reference to it is returned. Index 2 of two arguments yields this None,
    // which the readers turn into their fallback.
    static const Value none;
    return index < args.size() ? args[index] : none;
}

} // namespace engine::java
